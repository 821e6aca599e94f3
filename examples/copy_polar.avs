# Rewrite a polar histogram file in normalised standard form (a hand-made
# file of raw counts, say), as WritePolarHistogram would have written it.
#   huemimic -a input=counts.polar -a output=clean.polar examples/copy_polar.avs --
CopyPolarHistogram(input, output)
