#include "transfer/idt_transfer.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "transfer/transfer_random.h"

namespace {

// Distinct values in rising order with their summed weights; ties are broken
// by index so that the order is total and every sort gives it.
void Knots(const std::vector<double>& values, const std::vector<double>& weights, std::vector<double>& x,
           std::vector<double>& cumulative) {
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return values[a] != values[b] ? values[a] < values[b] : a < b;
    });
    std::vector<double> w;
    for (const std::size_t i : order) {
        if (!x.empty() && x.back() == values[i]) {
            w.back() += weights[i];
        } else {
            x.push_back(values[i]);
            w.push_back(weights[i]);
        }
    }
    double total = 0.0;
    for (const double v : w) total += v;
    cumulative.resize(x.size());
    double before = 0.0;
    for (std::size_t k = 0; k < x.size(); ++k) {
        cumulative[k] = (before + 0.5 * w[k]) / total;
        before += w[k];
    }
}

double Dot(const Colour& a, const Colour& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

double Monotone1DMap::operator()(double v) const {
    if (v <= x.front()) return y.front() + (v - x.front());
    if (v >= x.back()) return y.back() + (v - x.back());
    const std::size_t k = static_cast<std::size_t>(std::upper_bound(x.begin(), x.end(), v) - x.begin());
    const double f = (v - x[k - 1]) / (x[k] - x[k - 1]);
    return y[k - 1] + f * (y[k] - y[k - 1]);
}

Monotone1DMap Match1D(const std::vector<double>& from, const std::vector<double>& from_weights,
                      const std::vector<double>& to, const std::vector<double>& to_weights) {
    Monotone1DMap map;
    std::vector<double> from_cumulative;
    Knots(from, from_weights, map.x, from_cumulative);
    std::vector<double> to_x;
    std::vector<double> to_cumulative;
    Knots(to, to_weights, to_x, to_cumulative);
    map.y.resize(map.x.size());
    std::size_t j = 0;
    for (std::size_t k = 0; k < map.x.size(); ++k) {
        const double c = from_cumulative[k];
        if (c <= to_cumulative.front()) {
            map.y[k] = to_x.front();
        } else if (c >= to_cumulative.back()) {
            map.y[k] = to_x.back();
        } else {
            // The cumulative weights rise with k, so the segment only moves on.
            while (to_cumulative[j + 1] <= c) ++j;
            const double f = (c - to_cumulative[j]) / (to_cumulative[j + 1] - to_cumulative[j]);
            map.y[k] = to_x[j] + f * (to_x[j + 1] - to_x[j]);
        }
    }
    return map;
}

Rotation DrawRotation(TransferRandom& random) {
    Rotation axes{};
    for (int a = 0; a < 3;) {
        Colour v{random.NextSigned(), random.NextSigned(), random.NextSigned()};
        for (int b = 0; b < a; ++b) {
            const double d = Dot(v, axes[b]);
            for (int c = 0; c < 3; ++c) v[c] -= d * axes[b][c];
        }
        const double norm = std::sqrt(Dot(v, v));
        if (norm < 0.125) continue;
        for (int c = 0; c < 3; ++c) axes[a][c] = v[c] / norm;
        ++a;
    }
    return axes;
}

Colour ApplyIdtStep(const IdtStep& step, const Colour& x) {
    Colour moved = x;
    for (int a = 0; a < 3; ++a) {
        const double p = Dot(step.rotation[a], x);
        const double d = step.maps[a](p) - p;
        for (int c = 0; c < 3; ++c) moved[c] += d * step.rotation[a][c];
    }
    return moved;
}

Colour IdtTransfer::operator()(Colour x) const {
    for (const IdtStep& step : steps) x = ApplyIdtStep(step, x);
    return x;
}

IdtTransfer ComputeIdtTransfer(const WeightedPoints& source, const WeightedPoints& target, int iterations) {
    IdtTransfer transfer;
    TransferRandom random(kIdtSeed);
    std::vector<Colour> points = source.points;
    std::vector<double> from(points.size());
    std::vector<double> to(target.points.size());
    for (int i = 0; i < iterations; ++i) {
        IdtStep step;
        step.rotation = DrawRotation(random);
        for (int a = 0; a < 3; ++a) {
            for (std::size_t k = 0; k < points.size(); ++k) from[k] = Dot(step.rotation[a], points[k]);
            for (std::size_t k = 0; k < to.size(); ++k) to[k] = Dot(step.rotation[a], target.points[k]);
            step.maps[a] = Match1D(from, source.weights, to, target.weights);
        }
        // The points move exactly as any colour does through this step.
        for (Colour& p : points) p = ApplyIdtStep(step, p);
        transfer.steps.push_back(std::move(step));
    }
    return transfer;
}
