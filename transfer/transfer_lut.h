// The joint colour transfer from a source histogram to a target histogram,
// carried as a 3-D LUT: the chosen method's mapping evaluated on the grid,
// smoothed (SmoothLut), blended from the identity by the strength and kept
// in [0, 1].
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "histogram/joint_histogram.h"
#include "transfer/weighted_points.h"

enum class TransferMethod { kIdt, kMkl };

// "idt" or "mkl"; nothing for another name.
std::optional<TransferMethod> ParseTransferMethod(std::string_view name);

inline constexpr int kMinLutSize = 2;
inline constexpr int kMaxLutSize = 65;
inline constexpr int kDefaultLutSize = 33;

struct TransferLut {
    int size = 0;
    // size^3 red, green, blue triples in [0, 1], red fastest: node (i, j, k)
    // is the input (i, j, k) / (size - 1).
    std::vector<double> values;
};

// The method's mapping of every grid node, before smoothing.
std::vector<Colour> MapLutGrid(const WeightedPoints& source, const WeightedPoints& target,
                               TransferMethod method, int size);

// Raises HistogramInputError when the histograms' bins differ and
// std::invalid_argument for a size outside 2..65 or a strength outside
// [0, 1], naming the argument.
TransferLut ComputeTransferLut(const JointHistogram& source, const JointHistogram& target,
                               TransferMethod method, int size = kDefaultLutSize, double strength = 1.0);
