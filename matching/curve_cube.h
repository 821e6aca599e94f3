// The channel curves of two RGB channel histograms as a 1-D `.cube`, so that
// ffmpeg's lut1d and editors apply the channel match too. The histograms'
// channels are in the file's order, whose labels are kept for compatibility
// and do not say what the rows hold: the row labelled R holds blue, the row
// labelled B red. The cube's columns are red, green, blue, so the curve of
// channel 0 goes in the blue column and that of channel 2 in the red one.
#pragma once

#include <string>

#include "histogram/deep_histogram.h"
#include "lut/cube.h"
#include "matching/deep_curve.h"

// One entry per level of the curves' depth (256 at 8 bits, 65,536 at 16),
// entry v of a column the curve's output for input v over 2^bits - 1: a tool
// that reads the cube at the same depth lands on the entries themselves.
Cube CurveCube(const DeepChannelCurveSet& curves, const std::string& title);

// The curves that match `source` to `target` (channel histograms of RGB
// clips, read with ReadDeepRGBHistogram; the target of any depth) at the
// source's depth, as a cube.
Cube CurveCubeOfHistograms(const DeepChannelHistogram& source, const DeepChannelHistogram& target,
                           const std::string& title = "Huemimic channel curves");
