#!/usr/bin/env bash
# cmake --install puts the command in bin/ and the plug-in where the
# installed command finds it without --plugin, with a link to it where
# AviSynth+ autoloads plug-ins.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
[ -x "$prefix/bin/huemimic" ] || { echo "no bin/huemimic under $prefix" >&2; exit 1; }
plugin=$(find "$prefix" -type f -name libhuemimic.so)
[ -n "$plugin" ] || { echo "no libhuemimic.so under $prefix" >&2; exit 1; }
# AviSynth+ autoloads from <libdir>/avisynth: a link there to the one copy.
avs_link=$(dirname "$(dirname "$plugin")")/avisynth/libhuemimic.so
[ -L "$avs_link" ] && [ "$(readlink -f "$avs_link")" = "$plugin" ] ||
  { echo "no link $avs_link to $plugin" >&2; exit 1; }
cd "$prefix"
loaded=$(LD_DEBUG=files "$prefix/bin/huemimic" \
  --eval 'BlankClip(length=2, color_yuv=$808080).WriteHistogram("g.hist")' -- 2>&1 | grep -o '/[^ ]*libhuemimic.so' | sort -u)
if [ "$loaded" != "$plugin" ]; then
  echo "the installed command loaded '$loaded' instead of '$plugin'" >&2
  exit 1
fi
grep -q '^Y' g.hist || { echo "the installed plug-in wrote no histogram" >&2; exit 1; }
