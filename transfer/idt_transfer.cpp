/*
 * Reshapes a weighted cloud of colours towards the distribution of another and drags a second list
 * of colours along with it. CarryThroughIdt runs the loop: DrawRotation supplies three axes,
 * MatchAxis works out how far each colour has to shift along one of them, and Move applies the
 * three shifts together. MatchAxis rests on SortRanked, which orders the projections, and on
 * Knots, which turns that order into a cumulative curve. The shifts pass from MatchAxis to Move in
 * one AxisWork per axis, so Move may start only when all three axes are done.
 */
#include "transfer/idt_transfer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <thread>

#include "transfer/transfer_random.h"

namespace {

double Dot(const Colour& a, const Colour& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A projected value that remembers its place in the input, so that results found in sorted order
// can be written back by index. The 32-bit index limits one list to fewer than 2^32 entries.
struct Ranked {
    double value;
    double weight;
    std::uint32_t index;
};

bool RanksBefore(const Ranked& a, const Ranked& b) {
    return a.value < b.value || (a.value == b.value && a.index < b.index);
}

// Carried colours have no weights, so a null pointer gives 0; only their order is used afterwards.
double WeightOf(const std::vector<double>* weights, std::size_t i) {
    return weights != nullptr ? (*weights)[i] : 0.0;
}

// `values` with their indices (and weights, when given) in rising order of value, ties by index: the
// order a comparison sort of (value, index) pairs gives, found by one
// counting pass into buckets of equal width (a bucket's rank never falls as
// the value rises, whatever the rounding) and a sort of each small bucket.
void SortRanked(const std::vector<double>& values, const std::vector<double>* weights,
                std::vector<Ranked>& sorted, std::vector<std::uint32_t>& bucket_of,
                std::vector<std::uint32_t>& starts) {
    const std::size_t n = values.size();
    sorted.resize(n);
    if (n == 0) return;
    double low = values[0], high = values[0];
    for (const double v : values) {
        low = v < low ? v : low;
        high = v > high ? v : high;
    }
    // With at least as many buckets as values, evenly spread input leaves very few in each. For 0,
    // 0.5 and 1 there are 4 buckets and a scale of 4, which gives the places 0, 2 and 4.
    const std::size_t buckets = std::bit_ceil(n);
    const double scale = static_cast<double>(buckets) / (high - low);
    // Equal values make the range zero, and a tiny range can overflow the scale to infinity.
    // Neither can be cut into buckets, so such input takes the plain comparison sort.
    if (!(high > low) || !std::isfinite(scale)) {
        for (std::size_t i = 0; i < n; ++i)
            sorted[i] = {values[i], WeightOf(weights, i), static_cast<std::uint32_t>(i)};
        std::sort(sorted.begin(), sorted.end(), RanksBefore);
        return;
    }
    bucket_of.resize(n);
    starts.assign(buckets + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const double place = (values[i] - low) * scale;
        // The highest value lands at or near `buckets` itself and is held to the last bucket:
        // place 4 of 4 buckets becomes 3.
        const std::uint32_t b = place >= static_cast<double>(buckets - 1)
                                    ? static_cast<std::uint32_t>(buckets - 1)
                                    : static_cast<std::uint32_t>(place);
        bucket_of[i] = b;
        // Counting one slot up makes the running sum below leave in starts[b] the number of values
        // in earlier buckets, which is where bucket b begins.
        ++starts[b + 1];
    }
    for (std::size_t b = 0; b < buckets; ++b) starts[b + 1] += starts[b];
    // Filled in index order, so equal values stay in index order below.
    for (std::size_t i = 0; i < n; ++i) {
        sorted[starts[bucket_of[i]]++] = {values[i], WeightOf(weights, i), static_cast<std::uint32_t>(i)};
    }
    // starts[b] is now the end of bucket b.
    std::size_t begin = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
        const std::size_t end = starts[b];
        if (end - begin > 32) {
            std::sort(sorted.begin() + static_cast<std::ptrdiff_t>(begin),
                      sorted.begin() + static_cast<std::ptrdiff_t>(end), RanksBefore);
        } else {
            for (std::size_t i = begin + 1; i < end; ++i) {
                const Ranked moving = sorted[i];
                std::size_t j = i;
                // The strict comparison never moves a value past an equal one, which keeps ties in
                // index order without comparing indices.
                for (; j > begin && moving.value < sorted[j - 1].value; --j) sorted[j] = sorted[j - 1];
                sorted[j] = moving;
            }
        }
        begin = end;
    }
}

// The distinct values of a sorted projection with their mid-cumulative
// weights.
void Knots(const std::vector<Ranked>& sorted, std::vector<double>& x, std::vector<double>& cumulative,
           std::vector<double>& w) {
    x.clear();
    w.clear();
    for (const Ranked& r : sorted) {
        // Merging equal values makes x strictly rising, so MatchAxis never divides by a segment of
        // zero width.
        if (!x.empty() && x.back() == r.value) {
            w.back() += r.weight;
        } else {
            x.push_back(r.value);
            w.push_back(r.weight);
        }
    }
    double total = 0.0;
    for (const double v : w) total += v;
    cumulative.resize(x.size());
    double before = 0.0;
    for (std::size_t k = 0; k < x.size(); ++k) {
        // A knot counts half of its own weight: weights 1, 2 and 1 give 0.125, 0.5 and 0.875.
        cumulative[k] = (before + 0.5 * w[k]) / total;
        before += w[k];
    }
}

// What one axis of one iteration needs, kept from call to call.
struct AxisWork {
    std::vector<double> projected, to_projected, carried_projected;
    std::vector<Ranked> sorted;
    std::vector<std::uint32_t> bucket_of, starts;
    std::vector<double> x, y, cumulative, to_x, to_cumulative, knot_weights;
    // The displacement along the axis of each source point and carried colour.
    std::vector<double> source_shift, carried_shift;
};

void MatchAxis(const Colour& axis, const std::vector<Colour>& points, const WeightedPoints& source,
               const WeightedPoints& target, const std::vector<Colour>& carried, AxisWork& work) {
    work.projected.resize(points.size());
    for (std::size_t k = 0; k < points.size(); ++k) work.projected[k] = Dot(axis, points[k]);
    work.to_projected.resize(target.points.size());
    for (std::size_t k = 0; k < target.points.size(); ++k) work.to_projected[k] = Dot(axis, target.points[k]);

    // The target goes first because both calls fill work.sorted: after the second it must hold the
    // source's ranking, which the source_shift loop reads.
    SortRanked(work.to_projected, &target.weights, work.sorted, work.bucket_of, work.starts);
    Knots(work.sorted, work.to_x, work.to_cumulative, work.knot_weights);
    SortRanked(work.projected, &source.weights, work.sorted, work.bucket_of, work.starts);
    Knots(work.sorted, work.x, work.cumulative, work.knot_weights);

    const std::vector<double>& to_x = work.to_x;
    const std::vector<double>& to_cumulative = work.to_cumulative;
    std::vector<double>& y = work.y;
    y.resize(work.x.size());
    std::size_t j = 0;
    for (std::size_t k = 0; k < work.x.size(); ++k) {
        const double c = work.cumulative[k];
        // Shares outside the target's first and last knots take its end values, so no source point
        // is mapped beyond the target's range.
        if (c <= to_cumulative.front()) {
            y[k] = to_x.front();
        } else if (c >= to_cumulative.back()) {
            y[k] = to_x.back();
        } else {
            // The cumulative weights rise with k, so the segment only moves on.
            while (to_cumulative[j + 1] <= c) ++j;
            // Here to_cumulative[j] <= c < to_cumulative[j + 1], so the divisor is positive.
            // Target values 0 and 10 of equal weight have knots at 0.25 and 0.75; c = 0.5 then
            // gives f = 0.5 and y = 5.
            const double f = (c - to_cumulative[j]) / (to_cumulative[j + 1] - to_cumulative[j]);
            y[k] = to_x[j] + f * (to_x[j + 1] - to_x[j]);
        }
    }
    // The map at a knot is its y exactly; the sorted values walk the knots.
    work.source_shift.resize(points.size());
    std::size_t knot = 0;
    for (const Ranked& r : work.sorted) {
        // One step is enough, as each distinct value has its own knot and both lists rise
        // together.
        if (work.x[knot] != r.value) ++knot;
        work.source_shift[r.index] = y[knot] - r.value;
    }

    // Other colours in rising order walk the knots once.
    work.carried_projected.resize(carried.size());
    for (std::size_t k = 0; k < carried.size(); ++k) work.carried_projected[k] = Dot(axis, carried[k]);
    SortRanked(work.carried_projected, nullptr, work.sorted, work.bucket_of, work.starts);
    work.carried_shift.resize(carried.size());
    const std::vector<double>& x = work.x;
    std::size_t segment = 1;
    for (const Ranked& r : work.sorted) {
        const double v = r.value;
        double mapped;
        // If the first knot 0.2 maps to 0.3, a value of 0.1 becomes 0.2, keeping its distance from
        // the end.
        if (v <= x.front()) {
            mapped = y.front() + (v - x.front());
        } else if (v >= x.back()) {
            mapped = y.back() + (v - x.back());
        } else {
            while (x[segment] <= v) ++segment;  // the first knot above v
            const double f = (v - x[segment - 1]) / (x[segment] - x[segment - 1]);
            mapped = y[segment - 1] + f * (y[segment] - y[segment - 1]);
        }
        work.carried_shift[r.index] = mapped - v;
    }
}

// The axes are orthonormal, so a shift along one leaves the projections on the other two alone and
// the three can simply be added. `source` must fit the list passed in, because the shifts are
// looked up by the colour's position.
void Move(std::vector<Colour>& colours, const Rotation& rotation, const std::array<AxisWork, 3>& work,
          bool source) {
    for (std::size_t k = 0; k < colours.size(); ++k) {
        Colour moved = colours[k];
        for (int a = 0; a < 3; ++a) {
            const double d = source ? work[a].source_shift[k] : work[a].carried_shift[k];
            for (int c = 0; c < 3; ++c) moved[c] += d * rotation[a][c];
        }
        colours[k] = moved;
    }
}

}  // namespace

Rotation DrawRotation(TransferRandom& random) {
    Rotation axes{};
    for (int a = 0; a < 3;) {
        // A braced list is evaluated left to right, so the three draws reach the channels in a
        // fixed order.
        Colour v{random.NextSigned(), random.NextSigned(), random.NextSigned()};
        for (int b = 0; b < a; ++b) {
            const double d = Dot(v, axes[b]);
            for (int c = 0; c < 3; ++c) v[c] -= d * axes[b][c];
        }
        const double norm = std::sqrt(Dot(v, v));
        // A short remainder lies almost within the span of the earlier axes, and dividing by it
        // would magnify rounding errors. `a` stays as it is, so the same axis is drawn again.
        if (norm < 0.125) continue;
        for (int c = 0; c < 3; ++c) axes[a][c] = v[c] / norm;
        ++a;
    }
    return axes;
}

std::vector<Colour> CarryThroughIdt(const WeightedPoints& source, const WeightedPoints& target,
                                    std::vector<Colour> carried, int iterations) {
    // Without points on both sides there are no knots, and MatchAxis reads the first and last ones
    // unconditionally.
    if (source.points.empty() || target.points.empty()) return carried;
    TransferRandom random(kIdtSeed);
    std::vector<Colour> points = source.points;
    std::array<AxisWork, 3> work;
    for (int i = 0; i < iterations; ++i) {
        const Rotation rotation = DrawRotation(random);
        // The axes are independent and each writes only its own work.
        std::array<std::exception_ptr, 3> failures;
        {
            // The helpers join when this block closes, so the failures and shifts are read only
            // after both threads have ended.
            std::array<std::jthread, 2> helpers;
            for (int a = 0; a < 3; ++a) {
                // `a` is captured by copy because the loop changes it while a helper may still be
                // running.
                auto match = [&, a] {
                    // An exception leaving a thread's function would end the program, so it is
                    // stored and rethrown on the calling thread.
                    try {
                        MatchAxis(rotation[a], points, source, target, carried, work[a]);
                    } catch (...) {
                        failures[a] = std::current_exception();
                    }
                };
                if (a < 2) {
                    helpers[a] = std::jthread(match);
                } else {
                    match();
                }
            }
        }
        for (const std::exception_ptr& failure : failures) {
            if (failure) std::rethrow_exception(failure);
        }
        // Both lists move only now, since the threads read them while matching. The next iteration
        // then projects source points and carried colours that have taken the same steps.
        Move(points, rotation, work, true);
        Move(carried, rotation, work, false);
    }
    return carried;
}
