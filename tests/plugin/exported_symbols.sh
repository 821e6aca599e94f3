#!/usr/bin/env bash
# The plug-in library must export the entry points of the frame servers it
# serves and nothing else: AvisynthPluginInit2 (our own), AvisynthPluginInit3
# (AviSynth+), VapourSynthPluginInit2 (VapourSynth).
set -euo pipefail
expected=$(printf '%s\n' AvisynthPluginInit2 AvisynthPluginInit3 VapourSynthPluginInit2 | sort)
symbols=$(nm -D --defined-only "$1" | awk '{print $NF}' | sort)
if [ "$symbols" != "$expected" ]; then
  echo "expected exactly these to be exported:" >&2
  echo "$expected" >&2
  echo "found:" >&2
  echo "$symbols" >&2
  exit 1
fi
