# Measure the colours of a clip: writes its channel histogram file.
#   huemimic -a input=scene.mkv -a histogram=scene.hist examples/measure.avs --
# Run it once for the clip to correct and once for the reference. `every`
# samples one frame in so many, for long clips.
clip = VideoSource(input)
clip.WriteHistogram(histogram, every=1)
