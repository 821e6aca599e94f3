#!/bin/sh
# Fails, naming each line, when a file of the core folders includes a header
# of a host: our adapter (plugin/), the frame server (frameserver/), or a real
# frame server's interface. Usage: includes_no_host.sh SOURCE_DIR
root=$1

found=$(cd "$root" &&
    grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]((plugin|frameserver|third_party)/|avisynth|VapourSynth|VSHelper)' \
        --include='*.h' --include='*.cpp' core io histogram matching transfer lut scenes kernels)
if [ -n "$found" ]; then
    echo "the core folders must include no host header:"
    echo "$found"
    exit 1
fi
echo "no host header in core/, io/, histogram/, matching/, transfer/, lut/, scenes/, kernels/"
