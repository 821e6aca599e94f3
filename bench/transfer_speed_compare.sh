#!/usr/bin/env bash
# Two builds of bench/transfer_lut_bench run interleaved (A B A B ...), each
# run one repetition of every case; prints each case's median wall time for
# A and B, the ratio B / A, and the load average before and after, since the
# machine is shared.
# Usage: bench/transfer_speed_compare.sh <bench A> <bench B> [rounds=5] [filter]
set -euo pipefail
a=$1
b=$2
rounds=${3:-5}
filter=${4:-.}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((i = 0; i < rounds; ++i)); do
  for side in a b; do
    binary=$a
    [ "$side" = b ] && binary=$b
    "$binary" --benchmark_filter="$filter" --benchmark_min_time=0.01 --benchmark_format=csv 2>/dev/null |
      awk -F, -v side="$side" '/^"/ && $1 != "\"name\"" { gsub(/"/, "", $1); print side "," $1 "," $3 }' \
        >>"$work/times.csv"
  done
done
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$work/times.csv" "$rounds" <<'PY'
import statistics, sys
times = {}
for line in open(sys.argv[1]):
    side, name, real = line.strip().split(",")
    times.setdefault(name, {}).setdefault(side, []).append(float(real))
print("%-24s %12s %12s %8s" % ("case", "A median", "B median", "B / A"))
for name, sides in times.items():
    a, b = statistics.median(sides["a"]), statistics.median(sides["b"])
    print("%-24s %10.1f ms %10.1f ms %8.3f" % (name, a, b, b / a))
print("(%s rounds; wall times of one repetition each)" % sys.argv[2])
PY
