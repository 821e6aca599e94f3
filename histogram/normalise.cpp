#include "histogram/normalise.h"

Distribution Normalise(const Distribution& values) {
    double sum = 0.0;
    for (const double value : values) sum += value;
    Distribution result{};
    // Nothing counted: all zeros rather than 0 * infinity, which is not a number.
    if (sum == 0.0) return result;
    const double reciprocal = 1.0 / sum;
    for (std::size_t v = 0; v < values.size(); ++v) result[v] = values[v] * reciprocal;
    return result;
}
