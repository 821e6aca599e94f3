# Raise the saturation of a clip by a gamma: below 1 weak colours grow
# stronger, above 1 they fade; colours at distance `fixed` from grey (127 by
# default) stay as they are. Luma is not touched.
#   huemimic -a input=clip.mkv examples/saturation.avs saturated.y4m
VideoSource(input)
SaturationGamma(0.8, fixed=127)
