// The counts a measuring function keeps per worker, with the exact merge that
// brings the workers' counts together: the three planes of a channel
// histogram, and the luma and chroma pairs of a polar one. Those with row
// kernels take the kernel level (by default ChooseKernelLevel()).
#pragma once

#include <array>
#include <concepts>
#include <cstddef>

#include "core/kernel_level.h"
#include "histogram/chroma_pair_accumulator.h"
#include "histogram/deep_plane_accumulator.h"
#include "histogram/deep_polar_histogram.h"
#include "histogram/plane_accumulator.h"

// Three planes, each accumulator made from the same argument (the kernel
// level of 8-bit clips, the depth of deeper ones).
template <typename Accumulator>
struct ThreePlaneCounts {
    ThreePlaneCounts() = default;
    template <typename Made>
    requires std::constructible_from<Accumulator, Made>
    explicit ThreePlaneCounts(Made made)
        : channels{Accumulator(made), Accumulator(made), Accumulator(made)} {}
    std::array<Accumulator, 3> channels;  // in the channel order of the file
    void Merge(ThreePlaneCounts& other) {
        for (std::size_t k = 0; k < channels.size(); ++k) channels[k].Merge(other.channels[k]);
    }
};

using ChannelPlaneCounts = ThreePlaneCounts<PlaneAccumulator>;

struct PolarCounts {
    PolarCounts() = default;
    explicit PolarCounts(KernelLevel level) : luma(level) {}
    PlaneAccumulator luma;
    ChromaPairAccumulator chroma;
    void Merge(PolarCounts& other) {
        luma.Merge(other.luma);
        chroma.Merge(other.chroma);
    }
};

// The same for clips of 9 to 16 bits, made for their depth.
using DeepChannelPlaneCounts = ThreePlaneCounts<DeepPlaneAccumulator>;

struct DeepPolarCounts {
    explicit DeepPolarCounts(int bits) : luma(bits), chroma(bits) {}
    DeepPlaneAccumulator luma;
    DeepChromaPairAccumulator chroma;
    void Merge(DeepPolarCounts& other) {
        luma.Merge(other.luma);
        chroma.Merge(other.chroma);
    }
};
