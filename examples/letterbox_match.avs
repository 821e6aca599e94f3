# Match a letterboxed clip to a reference: measure only the picture inside
# the bars (black bars would pull the histogram towards black), then match
# the whole clip, bars and all.
#   huemimic -a input=film.y4m -a measured=film.hist -a target=scene.hist examples/letterbox_match.avs matched.y4m
# target is the reference's histogram, written by measure.avs. The bars here
# are 140 rows above and below (1920x1080 at 2.39:1); Crop's width and
# height of 0 or less count from the right and bottom edges, and each value
# is a multiple of 2 for 4:2:0. The script runs in AviSynth+ as it stands
# wherever a source named Y4MSource and a string `input` are given.
clip = Y4MSource(input)
clip.Crop(0, 140, 0, -140).WriteHistogram(measured)
clip.Huemimic(measured, target)
