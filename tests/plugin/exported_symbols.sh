#!/usr/bin/env bash
# The plug-in library must export its entry point and nothing else.
set -euo pipefail
symbols=$(nm -D --defined-only "$1" | awk '{print $NF}' | sort)
if [ "$symbols" != "AvisynthPluginInit2" ]; then
  echo "expected only AvisynthPluginInit2 to be exported, found:" >&2
  echo "$symbols" >&2
  exit 1
fi
