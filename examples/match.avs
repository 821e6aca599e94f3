# Match a clip to a reference, channel by channel (Y, U, V; or the three
# colour bytes of RGB32), from two histogram files written by measure.avs.
#   huemimic -a input=cast.mkv -a source=cast.hist -a target=scene.hist examples/match.avs matched.y4m
# The source histogram describes the clip as it is, the target the look to reach.
# affectfirst/affectsecond/affectthird=false leave Y, U or V as they are.
VideoSource(input)
Huemimic(source, target)
