#include "matching/radius_scale.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Scales in single precision stay within this, so that an offset (at most
// 2^15) times one stays within 32-bit integers. Larger ones take any offset
// but 0 out of range anyway.
constexpr double kLargestFloatScale = 0x1p15;

}  // namespace

MatchedRadiusScale::MatchedRadiusScale(const std::vector<RadiusScale>& grid, KernelLevel level)
    : level_(level), below_(kLargestSquare + 1, 0) {
    radius_.push_back(0.0);
    scale_.push_back(grid.empty() ? 1.0 : grid.front().scale);
    std::vector<int> squares{0};
    for (const RadiusScale& point : grid) {
        radius_.push_back(std::sqrt(static_cast<double>(point.squared)));
        scale_.push_back(point.scale);
        squares.push_back(point.squared);
    }
    std::size_t i = 0;
    for (int n = 0; n <= kLargestSquare; ++n) {
        while (i + 1 < squares.size() && squares[i + 1] <= n) ++i;
        below_[static_cast<std::size_t>(n)] = static_cast<int>(i);
    }
    // Only the AVX2 kernel reads the single-precision records.
    if (level_ == KernelLevel::kAvx2) TabulateFloatSquares(squares);
}

namespace {

// The upper half of the bits of a float at or above a positive value: 8
// significant bits.
std::uint32_t UpperHalfAbove(double value) {
    float above = static_cast<float>(value);
    if (above < value) above = std::nextafter(above, std::numeric_limits<float>::infinity());
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(above);
    const std::uint32_t upper = bits & 0xFFFF0000u;
    return upper == bits || std::isinf(above) ? upper : upper + 0x10000u;
}

}  // namespace

// Within [n, n + 1) (n an integer square in 8-bit units) the scale is
// a + k (sqrt(n + f) - sqrt(n)), k the slope of n's interval, and the
// single-precision form takes a_hi + (a_lo + b f + c f^2) instead, through
// n, the square's whole part, and its exact rest f in [0, 1) (below
// kFineSquares, through the sixteenth of [n, n + 1) that holds f):
// - The quadratic meets the root at both ends and the middle of its part,
//   w wide, so it is off by at most |k| max|d^3/df^3 sqrt| / 3! *
//   max|(f - f0) (f - f1) (f - f2)| <= 0.0031 |k| w^3 n^-2.5.
// - a_hi has 8 significant bits, so an offset x (16 bits) times it, P, is
//   exact; the rest t = a_lo + b f + c f^2 by Horner's rule from float
//   coefficients is off by at most e (2 |a_lo| + 5 (|b| + |c|)) more, with
//   e = 2^-24, and Q = x t by e |Q| more.
// - The nearest integer N to P + Q is judged by D = (P - N) + Q, off by at
//   most e (|P - N| + |D|) <= e (|Q| + 2 |D|), and |D| < 1/2 where it counts.
// - The plain loop's own error is below 2^-35 (|S| + |dS|) |x| for its
//   interval's scale S and change dS (neighbouring grid radii are at least
//   0.0027 apart).
// So where |D| + |x| m < 1/2 - 2^-22, m being the margin below (2^-100 for
// the subnormal range), N is the plain loop's result; the table holds m
// times the part's largest radius, which times the depth's step exceeds
// |x| m for both offsets.
void MatchedRadiusScale::TabulateFloatSquares(const std::vector<int>& squares) {
    constexpr float kUnsafe = std::numeric_limits<float>::infinity();
    // Out of order or out of range grid squares void the bound: every pair
    // then takes the plain loop.
    bool ordered = true;
    for (std::size_t p = 1; p < squares.size(); ++p)
        ordered = ordered && squares[p] > squares[p - 1] && squares[p] <= kLargestSquare;
    square_float_.assign(4 * kFloatSquareRecords, 0.0f);
    // The record of [n + start, n + end) at `record`.
    const auto tabulate = [&](int n, double start, double end, float* record) {
        const std::size_t i = static_cast<std::size_t>(below_[static_cast<std::size_t>(n)]);
        // The plain loop's scale is NaN at any radius of the interval, and
        // every offset 0: as a scale of 0 gives them.
        if (std::isnan(scale_[i])) return;
        const bool last = i + 1 == radius_.size();
        const double root = std::sqrt(static_cast<double>(n));
        const double first = scale_[i], next = last ? first : scale_[i + 1];
        const double slope = last ? 0.0 : (next - first) / (radius_[i + 1] - radius_[i]);
        double constant = last ? first : first + (root - radius_[i]) * slope;
        double linear = 0.0, quadratic = 0.0, fit = 0.0;
        if (n > 0 && slope != 0.0) {
            // The root's rise at both ends and the middle, without
            // cancellation, and the quadratic through them.
            const auto rise = [&](double f) { return f / (std::sqrt(n + f) + root); };
            const double middle = (start + end) / 2, width = end - start;
            const double h0 = rise(start), h1 = rise(middle), h2 = rise(end);
            const double d0 = (h1 - h0) / (middle - start), d1 = (h2 - h1) / (end - middle);
            const double c = (d1 - d0) / width, b = d0 - c * (start + middle);
            constant += slope * (h0 - b * start - c * start * start);
            linear = slope * b;
            quadratic = slope * c;
            fit = 0.0031 * std::fabs(slope) * width * width * width * std::pow(n + start, -2.5);
        }
        // (The interval at 0 has no slope: the scale at 0 is that at the
        // first grid radius.)
        const bool finite = std::isfinite(first) && std::isfinite(next) && std::isfinite(slope) &&
                            std::isfinite(constant) && std::isfinite(linear) && std::isfinite(quadratic) &&
                            std::fmax(std::fabs(first), std::fabs(next)) <= kLargestFloatScale &&
                            (n > 0 || slope == 0.0);
        // A head too small would make x a_hi subnormal, and inexact.
        const std::uint32_t head =
            std::fabs(constant) < 0x1p-60 || !finite
                ? 0u
                : std::bit_cast<std::uint32_t>(static_cast<float>(constant)) & 0xFFFF0000u;
        const float low = static_cast<float>(constant - std::bit_cast<float>(head));
        double margin = kUnsafe;
        if (ordered && finite) {
            const double per_level =
                (0x1p-24 * (4.0 * std::fabs(low) + 7.0 * (std::fabs(linear) + std::fabs(quadratic))) +
                 0x1p-30 * (std::fabs(first) + std::fabs(next - first)) + fit) *
                    (1.0 + 0x1p-10) +
                0x1p-100;
            margin = per_level * std::sqrt(n + end);
        }
        // a_hi and the margin share a float: its upper and lower halves.
        record[0] = std::bit_cast<float>(head | UpperHalfAbove(margin) >> 16);
        record[1] = low;
        record[2] = static_cast<float>(linear);
        record[3] = static_cast<float>(quadratic);
    };
    for (int n = 0; n < kFineSquares; ++n) {
        for (int part = 0; part < kFineParts; ++part) {
            tabulate(n, static_cast<double>(part) / kFineParts, static_cast<double>(part + 1) / kFineParts,
                     &square_float_[4 * static_cast<std::size_t>(n * kFineParts + part)]);
        }
    }
    for (int n = kFineSquares; n <= kLargestSquare; ++n)
        tabulate(n, 0.0, 1.0, &square_float_[4 * static_cast<std::size_t>(FloatSquareRecord(n))]);
}

SaturationRadiusScale::SaturationRadiusScale(double gamma, double fixed, KernelLevel level)
    : gamma_(gamma),
      reciprocal_(1.0 / fixed),
      level_(level),
      knot_(kOctaves * kStepsPerOctave),
      slope_(kOctaves * kStepsPerOctave),
      step_float_(2 * kOctaves * kStepsPerOctave) {
    for (int octave = 0; octave < kOctaves; ++octave) {
        const double base = std::ldexp(1.0, octave + kLowestOctave);
        const double width = base / kStepsPerOctave;
        for (int step = 0; step < kStepsPerOctave; ++step) {
            const double start = base + step * width;
            const double at_start = Exact(start), at_end = Exact(start + width);
            const std::size_t i = static_cast<std::size_t>(octave * kStepsPerOctave + step);
            knot_[i] = at_start;
            // A step without two finite ends has no slope: its samples are
            // computed exactly.
            slope_[i] =
                std::isfinite(at_start) && std::isfinite(at_end) ? (at_end - at_start) / width : std::nan("");
            float& knot_float = step_float_[2 * i];
            float& slope_float = step_float_[2 * i + 1];
            knot_float = static_cast<float>(knot_[i]);
            slope_float = static_cast<float>(slope_[i]);
            // Beyond single precision, or so large that a scaled offset could
            // overflow a 32-bit integer: those steps too are computed exactly.
            const double end = at_start + width * slope_[i];
            if (!std::isfinite(knot_float) || !std::isfinite(slope_float) ||
                std::fabs(at_start) > kLargestFloatScale || std::fabs(end) > kLargestFloatScale)
                slope_float = std::nanf("");
            if (std::isnan(slope_float)) all_steps_finite_ = false;
        }
    }
}

double SaturationRadiusScale::Exact(double squared) const {
    const double s = std::sqrt(squared) * reciprocal_;
    return std::pow(s, gamma_) / s;
}
