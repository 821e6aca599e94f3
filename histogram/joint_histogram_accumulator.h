// Counts the joint histogram of RGB rows: planar rows (the G, B and R planes
// of a host, 8-bit or 16-bit samples at `bits`) and RGB32 rows (blue, green,
// red and alpha bytes). Counts are 64-bit and merges add them exactly, so
// workers that each count some frames and are merged in any order give the
// counts of one worker that counted them all.
#pragma once

#include <cstdint>
#include <vector>

#include "core/deep_plane_view.h"
#include "core/plane_view.h"
#include "histogram/joint_histogram.h"

class JointHistogramAccumulator {
public:
    // `bits`: the depth of the samples, 8 to 16 (RGB32 rows are 8-bit).
    explicit JointHistogramAccumulator(int bits);

    int Bits() const { return bits_; }

    // 8-bit planes of the same width and height; the row size is the width.
    void AddPlanarRows(const PlaneView& green, const PlaneView& blue, const PlaneView& red);
    // 16-bit planes holding `bits`-bit samples; bits above the depth are ignored.
    void AddPlanarRows(const DeepPlaneView& green, const DeepPlaneView& blue, const DeepPlaneView& red);
    // Every whole 4-byte pixel of the visible rows.
    void AddRGB32Rows(const PlaneView& plane);

    // Adds everything `other` counted; both must count samples of one depth
    // (std::invalid_argument otherwise).
    void Merge(const JointHistogramAccumulator& other);

    JointHistogram Result() const;

private:
    std::uint64_t* Counts();

    int bits_;
    // A dense cube, red fastest, made on first use: 128^3 counts.
    std::vector<std::uint64_t> counts_;
};
