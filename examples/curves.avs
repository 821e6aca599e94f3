# Write the three matching curves of two histogram files to a text file
# (771 lines: "level: output" per level, one block per channel), to inspect
# or to use in another tool, instead of applying them.
#   huemimic -a source=cast.hist -a target=scene.hist -a curves=match.curves examples/curves.avs --
WriteHuemimicCurve(curves, source, target)
