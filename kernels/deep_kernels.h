// Row kernels for samples of 9 to 16 bits in uint16 (8 works too), from
// source rows to destination rows (the same rows when mapping in place). They
// know nothing of frames, planes or pitch. Samples with stray bits above the
// depth are taken as the top level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "matching/deep_curve.h"
#include "matching/radius_scale.h"

// A deep curve laid out for the row kernels: its entries, then one spare, so
// that a four-byte read at the top entry stays inside the table. The table
// never changes once made, so copies share it.
class DeepCurveTable {
public:
    explicit DeepCurveTable(const DeepCurve& curve);

    const std::uint16_t* Entries() const { return entries_->data(); }
    // The largest index, 2^bits - 1; a sample above it reads this entry.
    std::uint32_t Top() const { return top_; }
    bool IsEmpty() const { return entries_->size() <= 1; }

private:
    std::shared_ptr<const std::vector<std::uint16_t>> entries_;
    std::uint32_t top_ = 0;
};

// dst[x] = curve[min(src[x], top)] for the `width` samples; src may be dst.
using DeepCurveRowKernel = void (*)(const std::uint16_t* src, std::uint16_t* dst, std::size_t width,
                                    const DeepCurveTable& curve);

// The plain kernel, a lookup per sample.
void ApplyDeepCurveToRow(const std::uint16_t* src, std::uint16_t* dst, std::size_t width,
                         const DeepCurveTable& curve);

// Each co-sited pair of `bits`: its offsets from 2^(bits-1) multiplied by the
// scale of its radius, rounded half away from zero and clamped to the depth's
// range, from (u_src, v_src) to (u_dst, v_dst). In place when the source rows
// are the destination rows.
using MatchedChromaRowKernel = void (*)(const std::uint16_t* u_src, const std::uint16_t* v_src,
                                        std::uint16_t* u_dst, std::uint16_t* v_dst, int width, int bits,
                                        const MatchedRadiusScale& scale);
using GammaChromaRowKernel = void (*)(const std::uint16_t* u_src, const std::uint16_t* v_src,
                                      std::uint16_t* u_dst, std::uint16_t* v_dst, int width, int bits,
                                      const SaturationRadiusScale& scale);

// The plain loops, one pair at a time, and the reference of the fast ones.
void ScaleChromaRow(const std::uint16_t* u_src, const std::uint16_t* v_src, std::uint16_t* u_dst,
                    std::uint16_t* v_dst, int width, int bits, const SaturationRadiusScale& scale);
void ScaleChromaRow(const std::uint16_t* u_src, const std::uint16_t* v_src, std::uint16_t* u_dst,
                    std::uint16_t* v_dst, int width, int bits, const MatchedRadiusScale& scale);
