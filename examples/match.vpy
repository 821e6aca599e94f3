# Match a clip to a reference in VapourSynth, as measure.avs and match.avs do
# in huemimic: measure both clips, then map the clip's channels (Y, U, V) so
# that its distributions take on the reference's.
#   vspipe -c y4m -a cast=$PWD/cast.mkv -a scene=$PWD/scene.mkv examples/match.vpy matched.y4m
# vspipe runs a script in the script's folder, so give whole paths. The
# histograms are written beside the clips (cast.mkv.hist, scene.mkv.hist).
# Installed, Huemimic is autoloaded, and so is FFMS2's source (core.ffms2)
# once Debian's libffms2 is linked into the plug-in folder; otherwise load
# them: core.std.LoadPlugin(path="/usr/local/lib/huemimic/libhuemimic.so").
import vapoursynth as vs

core = vs.core
clip = core.ffms2.Source(cast)
reference = core.ffms2.Source(scene)
# Measuring reads every frame now and returns the clip unchanged.
clip = clip.huemimic.WriteHistogram(cast + ".hist")
reference.huemimic.WriteHistogram(scene + ".hist")
# The source histogram first (the clip as it is), then the target (the look to reach).
clip.huemimic.Huemimic(cast + ".hist", scene + ".hist").set_output()
