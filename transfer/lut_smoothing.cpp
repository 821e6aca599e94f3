/*
 * Smooths a colour grid while holding it to the mapping where the source has colours, then makes
 * each channel non-decreasing along its own axis. SmoothLut works on displacements from the
 * identity grid: NodeWeights measures how much of the source lies at each node, FillEmpty gives
 * unoccupied nodes a starting displacement, and repeated Blur passes are blended with the original
 * data. Only then are the node colours added back and the lines passed through MakeNonDecreasing,
 * because smoothing alone does not ensure rising values. The same node weights steer the filling,
 * the blending and the final correction.
 */
#include "transfer/lut_smoothing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// A cube of nodes with the first coordinate running fastest. In a grid of size 3, (1, 2, 1) is
// node 1 + 3 * (2 + 3 * 1) = 16, and NodeColour takes 16 apart into 1, 2 and 1 again. The size
// must be at least 2, as Node divides by size - 1.
struct Grid {
    int size;
    std::size_t Index(int i, int j, int k) const {
        return static_cast<std::size_t>(i) +
               static_cast<std::size_t>(size) * (j + static_cast<std::size_t>(size) * k);
    }
    std::size_t Count() const { return static_cast<std::size_t>(size) * size * size; }
    double Node(std::size_t i) const { return static_cast<double>(i) / (size - 1); }
    // The input colour of node n.
    Colour NodeColour(std::size_t n) const {
        const std::size_t s = static_cast<std::size_t>(size);
        return {Node(n % s), Node(n / s % s), Node(n / (s * s))};
    }
    // Node t of the line along `axis` through (a, b) on the other two axes.
    std::size_t LineIndex(int axis, int a, int b, int t) const {
        return axis == 0 ? Index(t, a, b) : axis == 1 ? Index(a, t, b) : Index(a, b, t);
    }
};

// Spreads each point's weight over the eight corners of its cell by trilinear shares, which add up
// to that weight. A node that receives nothing stays at exactly 0, which is how FillEmpty
// recognises it as empty.
std::vector<double> NodeWeights(const Grid& grid, const WeightedPoints& source) {
    std::vector<double> weights(grid.Count(), 0.0);
    const double scale = grid.size - 1;
    for (std::size_t p = 0; p < source.points.size(); ++p) {
        int base[3];
        double f[3];
        for (int c = 0; c < 3; ++c) {
            const double v = std::clamp(source.points[p][c], 0.0, 1.0) * scale;
            // A channel of 1 would start a cell past the last node. With size 33, v = 32 is held
            // to base 31 and f becomes 1, so the upper corner takes the whole share.
            base[c] = std::min(static_cast<int>(v), grid.size - 2);
            f[c] = v - base[c];
        }
        for (int corner = 0; corner < 8; ++corner) {
            double w = source.weights[p];
            int at[3];
            for (int c = 0; c < 3; ++c) {
                const int up = (corner >> c) & 1;
                at[c] = base[c] + up;
                w *= up ? f[c] : 1.0 - f[c];
            }
            weights[grid.Index(at[0], at[1], at[2])] += w;
        }
    }
    return weights;
}

// Breadth-first from every occupied node, in index order.
void FillEmpty(const Grid& grid, const std::vector<double>& weights, std::vector<Colour>& displacement) {
    const std::size_t count = grid.Count();
    std::vector<char> reached(count, 0);
    std::vector<std::size_t> queue;
    queue.reserve(count);
    for (std::size_t n = 0; n < count; ++n) {
        if (weights[n] > 0.0) {
            reached[n] = 1;
            queue.push_back(n);
        }
    }
    if (queue.empty()) return;
    const std::size_t size = static_cast<std::size_t>(grid.size);
    const std::size_t strides[3] = {1, size, size * size};
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::size_t n = queue[head];
        const std::size_t position[3] = {n % size, n / size % size, n / (size * size)};
        for (int axis = 0; axis < 3; ++axis) {
            for (const int direction : {-1, 1}) {
                // Without this check a step could wrap into another row: in a grid of size 3, node
                // 2 plus 1 is node 3, which starts the next line.
                if ((direction < 0 && position[axis] == 0) || (direction > 0 && position[axis] + 1 == size))
                    continue;
                const std::size_t m = direction < 0 ? n - strides[axis] : n + strides[axis];
                if (reached[m]) continue;
                reached[m] = 1;
                displacement[m] = displacement[n];
                queue.push_back(m);
            }
        }
    }
}

// The [1 2 1] average along one axis; beyond the border the line goes on
// linearly, so an affine field stays as it is.
std::vector<Colour> Blur(const Grid& grid, const std::vector<Colour>& field, int axis) {
    std::vector<Colour> out(field.size());
    const int n = grid.size;
    for (int a = 0; a < n; ++a) {
        for (int b = 0; b < n; ++b) {
            auto index = [&](int t) { return grid.LineIndex(axis, a, b, t); };
            for (int t = 0; t < n; ++t) {
                const Colour& centre = field[index(t)];
                for (int c = 0; c < 3; ++c) {
                    // At an end of the line the continued value cancels the inner neighbour, so
                    // the end node keeps its value in this direction: 0.25 * (2c - n) + 0.5c +
                    // 0.25n = c.
                    const double before =
                        t > 0 ? field[index(t - 1)][c] : 2.0 * centre[c] - field[index(t + 1)][c];
                    const double after =
                        t + 1 < n ? field[index(t + 1)][c] : 2.0 * centre[c] - field[index(t - 1)][c];
                    out[index(t)][c] = 0.25 * before + 0.5 * centre[c] + 0.25 * after;
                }
            }
        }
    }
    return out;
}

// Weighted pool-adjacent-violators: the non-decreasing sequence nearest to
// `values` in the weighted least squares.
void MakeNonDecreasing(std::vector<double>& values, const std::vector<double>& weights) {
    std::vector<double> level;
    std::vector<double> weight;
    std::vector<std::size_t> length;
    for (std::size_t i = 0; i < values.size(); ++i) {
        level.push_back(values[i]);
        weight.push_back(weights[i]);
        length.push_back(1);
        // A merge lowers the block before, which may then fall below its own predecessor, so the
        // test repeats until the levels rise again.
        while (level.size() > 1 && level[level.size() - 2] > level.back()) {
            const std::size_t last = level.size() - 1;
            const double w = weight[last - 1] + weight[last];
            level[last - 1] = (level[last - 1] * weight[last - 1] + level[last] * weight[last]) / w;
            weight[last - 1] = w;
            length[last - 1] += length[last];
            level.pop_back();
            weight.pop_back();
            length.pop_back();
        }
    }
    std::size_t at = 0;
    for (std::size_t b = 0; b < level.size(); ++b) {
        for (std::size_t k = 0; k < length[b]; ++k) values[at++] = level[b];
    }
}

}  // namespace

// `mapped` needs one colour per node, in the order of Grid::Index. The result is not clamped, so
// channels may lie outside 0 to 1.
std::vector<Colour> SmoothLut(int size, const std::vector<Colour>& mapped, const WeightedPoints& source) {
    const Grid grid{size};
    const std::size_t count = grid.Count();
    const std::vector<double> weights = NodeWeights(grid, source);

    std::vector<Colour> data(count);
    for (std::size_t n = 0; n < count; ++n) {
        const Colour node = grid.NodeColour(n);
        for (int c = 0; c < 3; ++c) data[n][c] = mapped[n][c] - node[c];
    }
    FillEmpty(grid, weights, data);

    // A node holding an even share of the source (1 / N^3) weighs as much
    // as its neighbours' average; denser ones follow their data more.
    std::vector<double> anchor(count);
    for (std::size_t n = 0; n < count; ++n) anchor[n] = weights[n] * static_cast<double>(count);
    // Empty nodes have an anchor of 0, so their filled-in data matters only as the start of this
    // field; the passes then replace it with averages.
    std::vector<Colour> field = data;
    for (int pass = 0; pass < kSmoothingPasses; ++pass) {
        const std::vector<Colour> average = Blur(grid, Blur(grid, Blur(grid, field, 0), 1), 2);
        for (std::size_t n = 0; n < count; ++n) {
            for (int c = 0; c < 3; ++c) {
                // An anchor of 3 keeps three quarters of the node's data and takes one quarter
                // from the average. `data` stays unchanged, so repeated passes cannot drift away
                // from it at occupied nodes.
                field[n][c] = (anchor[n] * data[n][c] + average[n][c]) / (anchor[n] + 1.0);
            }
        }
    }

    std::vector<Colour> result(count);
    for (std::size_t n = 0; n < count; ++n) {
        const Colour node = grid.NodeColour(n);
        for (int c = 0; c < 3; ++c) result[n][c] = node[c] + field[n][c];
    }
    // Every line along axis c, channel c; the weights keep occupied nodes
    // where they are, an empty node gives way.
    std::vector<double> line(static_cast<std::size_t>(size));
    std::vector<double> line_weights(static_cast<std::size_t>(size));
    // Each round changes only the channel that belongs to its axis, so a later round cannot undo
    // an earlier one.
    for (int axis = 0; axis < 3; ++axis) {
        for (int a = 0; a < size; ++a) {
            for (int b = 0; b < size; ++b) {
                auto index = [&](int t) { return grid.LineIndex(axis, a, b, t); };
                for (int t = 0; t < size; ++t) {
                    line[static_cast<std::size_t>(t)] = result[index(t)][axis];
                    // The small addition keeps the weights positive where neighbouring nodes are
                    // both empty. An occupied node of anchor 1 at 0.6 followed by an empty one at
                    // 0.5 gives about 0.5999 for both.
                    line_weights[static_cast<std::size_t>(t)] = anchor[index(t)] + 1e-3;
                }
                MakeNonDecreasing(line, line_weights);
                for (int t = 0; t < size; ++t) result[index(t)][axis] = line[static_cast<std::size_t>(t)];
            }
        }
    }
    return result;
}
