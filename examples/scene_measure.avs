# Measure one scene of a clip: frames 100 to 199 (Trim(first, last); a
# negative last is a length, so Trim(100, -100) is the same scene).
#   huemimic -a input=film.y4m -a histogram=scene.hist examples/scene_measure.avs --
# The histogram is the target of a match (see match.avs and
# letterbox_match.avs). The script runs in AviSynth+ as it stands wherever a
# source named Y4MSource and the strings `input` and `histogram` are given.
clip = Y4MSource(input)
clip.Trim(100, 199).WriteHistogram(histogram)
