# AviSynth+: match a clip to a reference, channel by channel, as match.avs
# does in huemimic. Installed, the plug-in is autoloaded from
# <libdir>/avisynth; otherwise load it first:
#   LoadPlugin("/usr/local/lib/huemimic/libhuemimic.so")
# `cast` and `scene` are the clip to change and the reference, opened with
# any source plug-in (for example cast = FFVideoSource("cast.mkv")), as
# YV12, I420 or RGB32.
cast.WriteHistogram("cast.hist")
scene.WriteHistogram("scene.hist")
# affectfirst/affectsecond/affectthird=false leave Y, U or V as they are.
cast.Huemimic("cast.hist", "scene.hist")
