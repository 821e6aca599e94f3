# Apply one curve from a curve map file: 256 bytes, byte v is the output for
# input level v. YV12 clips get it on Y only; RGB32 clips on blue, green and red.
#   huemimic -a input=clip.mkv -a map=lift.amp examples/curve_map.avs mapped.y4m
VideoSource(input)
ApplyAMP(map)
