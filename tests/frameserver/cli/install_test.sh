#!/usr/bin/env bash
# cmake --install puts the command in bin/, and the plug-in and the video
# source module where the installed command finds them without --plugin,
# with a link to the plug-in where AviSynth+ autoloads plug-ins.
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
# VapourSynth autoloads what is in <libdir>/vapoursynth: a link to the same library.
link=$(find "$prefix" -path '*/vapoursynth/libhuemimic.so')
[ -L "$link" ] && [ "$(readlink -f "$link")" = "$(readlink -f "$plugin")" ] ||
  { echo "no link to $plugin in <libdir>/vapoursynth (found '$link')" >&2; exit 1; }

# VideoSource comes from the module under the prefix, loaded only when a script calls it.
module=$(find "$prefix" -name libhuemimic_video.so)
[ -n "$module" ] || { echo "no libhuemimic_video.so under $prefix" >&2; exit 1; }
"$prefix/bin/huemimic" --eval 'BlankClip(width=16, height=16, length=3)' clip.y4m
without=$(LD_DEBUG=files "$prefix/bin/huemimic" --eval 'Y4MSource("clip.y4m")' -i 2>&1 | grep -o '/[^ ]*\(libhuemimic_video\|libffms2\)[^ ]*\.so[^ ]*' | sort -u || true)
if [ -n "$without" ]; then
  echo "a script without VideoSource loaded: $without" >&2
  exit 1
fi
loaded=$(LD_DEBUG=files "$prefix/bin/huemimic" --eval 'VideoSource("clip.y4m", cache=false)' -i 2>&1 | grep -o '/[^ ]*libhuemimic_video.so' | sort -u)
if [ "$loaded" != "$module" ]; then
  echo "the installed command loaded '$loaded' instead of '$module'" >&2
  exit 1
fi
info=$("$prefix/bin/huemimic" --eval 'VideoSource("clip.y4m", cache=false)' -i)
grep -q '^frames: 3$' <<<"$info" || { echo "the installed VideoSource read: $info" >&2; exit 1; }
