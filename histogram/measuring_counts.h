// The counts a measuring function keeps per worker, with the exact merge that
// brings the workers' counts together: the three planes of a channel
// histogram, and the luma and chroma pairs of a polar one.
#pragma once

#include <array>

#include "histogram/chroma_pair_accumulator.h"
#include "histogram/plane_accumulator.h"

struct ChannelPlaneCounts {
    std::array<PlaneAccumulator, 3> channels;  // in the channel order of the file
    void Merge(ChannelPlaneCounts& other) {
        for (std::size_t k = 0; k < channels.size(); ++k) channels[k].Merge(other.channels[k]);
    }
};

struct PolarCounts {
    PlaneAccumulator luma;
    ChromaPairAccumulator chroma;
    void Merge(PolarCounts& other) {
        luma.Merge(other.luma);
        chroma.Merge(other.chroma);
    }
};
