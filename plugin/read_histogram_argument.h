// Reading the histogram files that a function was given by name: a file that
// did not open, or does not parse, is reported through the host with the
// function, the file and the reason, "<function>: cannot read histogram file
// '<path>': <reason>". The file is read in one bounded go and parsed from
// memory. Files of every depth from 8 to 16 bits are read; what a depth
// means is for the function to decide.
#pragma once

#include "histogram/deep_histogram.h"
#include "histogram/deep_polar_histogram.h"
#include "histogram/histogram_file_kind.h"
#include "histogram/joint_histogram.h"
#include "plugin/input_file.h"

// The file read as the kind the function takes (`labels`: kYUVChannel or
// kRGBChannel). A file that reads as one of the other kind is refused as
// such: "it is a polar histogram file; Huemimic takes channel histogram files
// (PolarHuemimic takes polar ones)".
DeepChannelHistogram ReadChannelHistogramArgument(InputFile& file, HistogramFileKind labels,
                                                  const char* function, CreatorHost* env);
DeepPolarHistogram ReadPolarHistogramArgument(InputFile& file, const char* function, CreatorHost* env);

// For the functions that take every kind: the file read as the kind its
// content shows (DetectHistogramFileKind).
HistogramFile ReadHistogramArgumentOfAnyKind(InputFile& file, const char* function, CreatorHost* env);

// A joint histogram file, read from its stream: "<function>: cannot read
// joint histogram file '<path>': <reason>".
JointHistogram ReadJointHistogramArgument(InputFile& file, const char* function, CreatorHost* env);
