// The plain steps of histogram matching that the tests' own references of
// the match are built from, written once so that each reference reads the
// same mass into the same bins.
#pragma once

#include <cstddef>
#include <vector>

namespace reference_levels {

// The mass of `d` in `levels` bins: added in groups when `d` has more
// values, spread evenly when it has fewer.
inline std::vector<double> Resample(const std::vector<double>& d, std::size_t levels) {
    std::vector<double> out(levels, 0.0);
    if (d.size() >= levels) {
        const std::size_t group = d.size() / levels;
        for (std::size_t k = 0; k < d.size(); ++k) out[k / group] += d[k];
    } else {
        const std::size_t spread = levels / d.size();
        for (std::size_t i = 0; i < levels; ++i) out[i] = d[i / spread] / static_cast<double>(spread);
    }
    return out;
}

// The running sums of `d`, starting at 0: one more value than `d` has.
inline std::vector<double> Cumulative(const std::vector<double>& d) {
    std::vector<double> c(d.size() + 1, 0.0);
    for (std::size_t k = 0; k < d.size(); ++k) c[k + 1] = c[k] + d[k];
    return c;
}

}  // namespace reference_levels
