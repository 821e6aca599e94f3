# AviSynth+: match a clip to a reference, channel by channel, as match.avs
# does in huemimic. Installed, the plug-in is autoloaded from
# <libdir>/avisynth; otherwise load it first:
#   LoadPlugin("/usr/local/lib/huemimic/libhuemimic.so")
# `cast` and `scene` are the clip to change and the reference, opened with
# any source plug-in as YV12, I420 or RGB32. Debian's FFMS2 holds no source
# for AviSynth+ (only core.ffms2.Source for VapourSynth): there, the test
# client reads Y4M files (cast = Y4MSource("cast.y4m"), or avs_client --clip
# cast=cast.y4m); with an FFMS2 built for AviSynth+, cast = FFVideoSource("cast.mkv").
cast.WriteHistogram("cast.hist")
scene.WriteHistogram("scene.hist")
# affectfirst/affectsecond/affectthird=false leave Y, U or V as they are.
cast.Huemimic("cast.hist", "scene.hist")
