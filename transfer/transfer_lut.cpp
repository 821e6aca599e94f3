/*
 * Computes the transfer LUT from two joint histograms. The arguments are checked first, then the
 * histograms become weighted points, MapLutGrid sends the grid nodes through the chosen method,
 * and SmoothLut evens out the result using the source's weights. The last loop rebuilds the node's
 * own colour, blends it with the smoothed one and clamps. MapLutGrid and that loop have to agree
 * on the node order, red fastest.
 */
#include "transfer/transfer_lut.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "histogram/joint_histogram_file.h"
#include "transfer/idt_transfer.h"
#include "transfer/lut_smoothing.h"
#include "transfer/mkl_transfer.h"

std::optional<TransferMethod> ParseTransferMethod(std::string_view name) {
    if (name == "idt") return TransferMethod::kIdt;
    if (name == "mkl") return TransferMethod::kMkl;
    return std::nullopt;
}

std::vector<Colour> MapLutGrid(const WeightedPoints& source, const WeightedPoints& target,
                               TransferMethod method, int size) {
    std::vector<Colour> nodes;
    nodes.reserve(static_cast<std::size_t>(size) * size * size);
    // Needs a size of at least 2, or the coordinates would be divided by zero; ComputeTransferLut
    // checks this before calling.
    const double scale = size - 1;
    for (int k = 0; k < size; ++k) {
        for (int j = 0; j < size; ++j) {
            for (int i = 0; i < size; ++i) nodes.push_back({i / scale, j / scale, k / scale});
        }
    }
    if (method == TransferMethod::kMkl) {
        const AffineMap map = MklTransfer(source, target);
        for (Colour& node : nodes) node = map(node);
    } else {
        // The grid is moved in and replaced by the mapped colours, which have to come back in the
        // same order.
        nodes = CarryThroughIdt(source, target, std::move(nodes));
    }
    return nodes;
}

TransferLut ComputeTransferLut(const JointHistogram& source, const JointHistogram& target,
                               TransferMethod method, int size, double strength) {
    CheckSameJointBins(source, target);
    if (size < kMinLutSize || size > kMaxLutSize) {
        throw std::invalid_argument("size " + std::to_string(size) + " is not " +
                                    std::to_string(kMinLutSize) + " to " + std::to_string(kMaxLutSize));
    }
    // Written as a negated range test so that NaN, which fails both comparisons, is rejected too.
    if (!(strength >= 0.0 && strength <= 1.0)) {
        throw std::invalid_argument("strength " + std::to_string(strength) + " is not 0 to 1");
    }
    const WeightedPoints from = PointsOf(source);
    const WeightedPoints to = PointsOf(target);
    // Without points the total weight is zero, and MomentsOf would divide by it. If both are
    // empty, the message names the source.
    if (from.points.empty() || to.points.empty()) {
        throw std::invalid_argument(std::string(from.points.empty() ? "the source" : "the target") +
                                    " histogram has no occupied bin");
    }
    const std::vector<Colour> smoothed = SmoothLut(size, MapLutGrid(from, to, method, size), from);

    TransferLut lut;
    lut.size = size;
    lut.values.resize(smoothed.size() * 3);
    const double scale = size - 1;
    for (std::size_t n = 0; n < smoothed.size(); ++n) {
        // Undoes n = i + size * (j + size * k): with size 33, n = 1200 gives i = 12, j = 3, k = 1.
        const std::size_t i = n % static_cast<std::size_t>(size);
        const std::size_t j = n / static_cast<std::size_t>(size) % static_cast<std::size_t>(size);
        const std::size_t k = n / (static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
        const Colour node{static_cast<double>(i) / scale, static_cast<double>(j) / scale,
                          static_cast<double>(k) / scale};
        for (int c = 0; c < 3; ++c) {
            // A node at 0.2 smoothed to 0.6 becomes 0.4 at strength 0.5. The clamp comes after the
            // blend because an affine map can leave [0, 1].
            const double value = node[c] + strength * (smoothed[n][c] - node[c]);
            lut.values[3 * n + c] = std::clamp(value, 0.0, 1.0);
        }
    }
    return lut;
}
