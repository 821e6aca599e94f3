# Match luma, and the saturation of the colours, keeping every colour's hue.
# Measures both clips into polar histogram files first, then maps the clip.
#   huemimic -a input=cast.mkv -a reference=scene.mkv examples/polar_match.avs matched.y4m
reference = VideoSource(reference)
clip = VideoSource(input)
reference.WritePolarHistogram("reference.polar")
clip.WritePolarHistogram("input.polar")
# affectfirst=false keeps luma, affectsecond=false keeps the colours.
clip.PolarHuemimic("input.polar", "reference.polar")
