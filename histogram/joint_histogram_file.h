// The joint histogram file: the header "JOINT bins <bins> depth <bits>",
// then one line per occupied bin, "<red> <green> <blue> <count>", bin
// indices from 0, red fastest.
//
// Lines hold counts, not normalised weights: whole numbers print and read
// back exactly, so a file read again gives the very histogram that was
// written and hence the same transfer, byte for byte; weights would need
// seventeen digits each and still round. The reader normalises nothing.
#pragma once

#include <istream>
#include <ostream>
#include <string_view>

#include "histogram/histogram_input_error.h"
#include "histogram/joint_histogram.h"

void WriteJointHistogramFile(std::ostream& out, const JointHistogram& histogram);

// Raises HistogramInputError ("line 3: ...") for a malformed file. The file
// is read a line at a time, bounded by its lines: at most the header and one
// line per bin of its cube, each short, so an endless input is refused
// without being held.
JointHistogram ReadJointHistogramFile(std::istream& in);
JointHistogram ReadJointHistogramText(std::string_view text);

// Raises HistogramInputError unless the two histograms have the same bins
// per axis, which a match needs.
void CheckSameJointBins(const JointHistogram& source, const JointHistogram& target);
