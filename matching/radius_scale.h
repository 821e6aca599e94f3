// The scale of a chroma pair's offsets by its radius, for the deep chroma
// kernels: the matched scale of the polar matching, interpolated between its
// grid radii, and the saturation gamma's. Each also keeps the single-precision
// tables the AVX2 kernels read, made at that level only.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/kernel_level.h"
#include "matching/polar_matching.h"

// The scale of the chroma matching for any radius: the scales of the grid
// radii, linearly interpolated between neighbouring ones (the scale at radius
// 0 is that of radius 1). Radii are in 8-bit units, given by their square.
// The kernel level decides which tables it keeps for the kernels (at AVX2
// the single-precision records, from which the kernel gives the plain loop's
// result at every pair).
class MatchedRadiusScale {
public:
    explicit MatchedRadiusScale(const std::vector<RadiusScale>& grid,
                                KernelLevel level = ChooseKernelLevel());
    // The largest square of 8-bit offsets, (-128)^2 + (-128)^2.
    static constexpr int kLargestSquare = 128 * 128 + 128 * 128;

    // Inline: the plain chroma loops call it for every pair.
    double operator()(double squared) const {
        const int n = std::min(static_cast<int>(squared), kLargestSquare);
        const std::size_t i = static_cast<std::size_t>(below_[static_cast<std::size_t>(n)]);
        const double radius = std::sqrt(squared);
        // On a grid radius (every 8-bit sample) the scale is the grid's own.
        if (radius == radius_[i] || i + 1 == radius_.size()) return scale_[i];
        const double t = (radius - radius_[i]) / (radius_[i + 1] - radius_[i]);
        return scale_[i] + t * (scale_[i + 1] - scale_[i]);
    }

    KernelLevel Level() const { return level_; }
    // Per integer square n (in 8-bit units, up to 2 * 128^2), four floats
    // for a single-precision form of the scale over [n, n + 1) (below
    // kFineSquares, over each of its kFineParts equal parts, where the root
    // bends most): the upper half of the first holds the constant term to 8
    // significant bits, its lower half the upper half of the margin (per
    // 8-bit level of the part's largest radius) within which a result may
    // round otherwise than the plain loop's, infinite where single precision
    // will not do; then the rest of the constant term and the coefficients
    // of the square's rest f and of f^2. Where the scale is NaN (every
    // offset 0, whatever the radius) the record is all 0.
    static constexpr int kFineSquares = 64;
    static constexpr int kFineParts = 16;
    static constexpr int kFloatSquareRecords = kFineSquares * kFineParts + 2 * 128 * 128 + 1 - kFineSquares;
    static constexpr int FloatSquareRecord(int n) { return n + kFineSquares * (kFineParts - 1); }
    // Made at the AVX2 level only; read by nothing else. Null at other levels.
    const float* FloatSquares() const { return square_float_.empty() ? nullptr : square_float_.data(); }

private:
    void TabulateFloatSquares(const std::vector<int>& squares);

    KernelLevel level_;
    std::vector<int> below_;      // per integer square, the last grid point at or below it
    std::vector<double> radius_;  // grid points: 0, then every grid radius
    std::vector<double> scale_;
    std::vector<float> square_float_;
};

// The scale of a saturation gamma, pow(s, gamma) / s with s the radius over
// `fixed` (both in 8-bit units), tabulated finely in the square of the radius
// (512 steps per octave) and interpolated; where the table holds no finite
// value the scale is computed exactly. Its single-precision table serves the
// AVX2 kernel (which stays within the same level as the plain loop).
class SaturationRadiusScale {
public:
    static constexpr int kStepsPerOctave = 512;
    static constexpr int kLowestOctave = -16;  // one 16-bit level off centre, squared, in 8-bit units
    static constexpr int kOctaves = 32;

    SaturationRadiusScale(double gamma, double fixed, KernelLevel level = ChooseKernelLevel());
    // Inline: the plain chroma loops call it for every pair.
    double operator()(double squared) const {
        constexpr int kMantissaShift = 52 - 9;  // 2^9 steps per octave
        static_assert(kStepsPerOctave == 1 << 9);
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(squared);
        const int octave = static_cast<int>(bits >> 52) - 1023 - kLowestOctave;
        if (octave < 0 || octave >= kOctaves) return Exact(squared);
        const std::size_t i = static_cast<std::size_t>(octave * kStepsPerOctave) +
                              static_cast<std::size_t>((bits >> kMantissaShift) & (kStepsPerOctave - 1));
        if (std::isnan(slope_[i])) return Exact(squared);
        const double start = std::bit_cast<double>(bits & ~((std::uint64_t{1} << kMantissaShift) - 1));
        return knot_[i] + (squared - start) * slope_[i];
    }
    double Exact(double squared) const;

    KernelLevel Level() const { return level_; }
    // The table in single precision, each step's scale at its start and its
    // slope side by side; a step without a finite value has a NaN slope.
    const float* Steps() const { return step_float_.data(); }
    // True when every step has a finite value in single precision.
    bool AllStepsFinite() const { return all_steps_finite_; }

private:
    double gamma_;
    double reciprocal_;
    KernelLevel level_;
    std::vector<double> knot_;   // the scale at the start of each step
    std::vector<double> slope_;  // its change per unit of the square, over the step
    std::vector<float> step_float_;
    bool all_steps_finite_ = true;
};
