#include "transfer/idt_transfer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "transfer/transfer_random.h"

namespace {

// Distinct values in rising order with their summed weights; ties are broken
// by index so that the order is total and every sort gives it.
// `knot_of`, when given, receives the knot of each value.
void Knots(const std::vector<double>& values, const std::vector<double>& weights, std::vector<double>& x,
           std::vector<double>& cumulative, std::vector<std::size_t>* knot_of = nullptr) {
    // (value, index) pairs sort far faster than indices into the values.
    std::vector<std::pair<double, std::size_t>> order(values.size());
    if (knot_of != nullptr) knot_of->resize(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) order[i] = {values[i], i};
    std::sort(order.begin(), order.end());
    std::vector<double> w;
    for (const auto& [value, i] : order) {
        if (!x.empty() && x.back() == value) {
            w.back() += weights[i];
        } else {
            x.push_back(value);
            w.push_back(weights[i]);
        }
        if (knot_of != nullptr) (*knot_of)[i] = x.size() - 1;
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
                      const std::vector<double>& to, const std::vector<double>& to_weights,
                      std::vector<double>* mapped_from) {
    Monotone1DMap map;
    std::vector<double> from_cumulative;
    std::vector<std::size_t> knot_of;
    Knots(from, from_weights, map.x, from_cumulative, mapped_from != nullptr ? &knot_of : nullptr);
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
    // The map at a knot is its y exactly, so no search is needed there.
    if (mapped_from != nullptr) {
        mapped_from->resize(from.size());
        for (std::size_t i = 0; i < from.size(); ++i) (*mapped_from)[i] = map.y[knot_of[i]];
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
    std::vector<double> to(target.points.size());
    std::array<std::vector<double>, 3> projected;
    std::array<std::vector<double>, 3> mapped;
    for (int i = 0; i < iterations; ++i) {
        IdtStep step;
        step.rotation = DrawRotation(random);
        for (int a = 0; a < 3; ++a) {
            projected[a].resize(points.size());
            for (std::size_t k = 0; k < points.size(); ++k)
                projected[a][k] = Dot(step.rotation[a], points[k]);
            for (std::size_t k = 0; k < to.size(); ++k) to[k] = Dot(step.rotation[a], target.points[k]);
            step.maps[a] = Match1D(projected[a], source.weights, to, target.weights, &mapped[a]);
        }
        // The points move exactly as ApplyIdtStep moves any colour.
        for (std::size_t k = 0; k < points.size(); ++k) {
            Colour moved = points[k];
            for (int a = 0; a < 3; ++a) {
                const double d = mapped[a][k] - projected[a][k];
                for (int c = 0; c < 3; ++c) moved[c] += d * step.rotation[a][c];
            }
            points[k] = moved;
        }
        transfer.steps.push_back(std::move(step));
    }
    return transfer;
}
