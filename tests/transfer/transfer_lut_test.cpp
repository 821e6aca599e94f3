// The joint transfer against plain implementations written here from the
// published methods (no product header but the function under test and the
// histogram it takes), on the same weighted bin centres.
#include "transfer/transfer_lut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "histogram/histogram_input_error.h"
#include "tests/transfer/binned_colours.h"
#include "transfer/lut_smoothing.h"

namespace {

using Vec = std::array<double, 3>;
using Mat = std::array<Vec, 3>;

struct Points {
    std::vector<Vec> at;
    std::vector<double> weight;
};

Points CentresOf(const JointHistogram& h) {
    Points p;
    double total = 0.0;
    for (const JointBin& bin : h.occupied) total += static_cast<double>(bin.count);
    for (const JointBin& bin : h.occupied) {
        p.at.push_back({(bin.red + 0.5) / h.bins, (bin.green + 0.5) / h.bins, (bin.blue + 0.5) / h.bins});
        p.weight.push_back(static_cast<double>(bin.count) / total);
    }
    return p;
}

std::vector<Vec> Cluster(unsigned seed, int count, Vec centre, double spread) {
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0.0, spread);
    std::vector<Vec> colours;
    for (int i = 0; i < count; ++i) {
        const double shared = normal(random);  // correlated channels, as in footage
        colours.push_back({centre[0] + shared + 0.5 * normal(random),
                           centre[1] + shared + 0.5 * normal(random),
                           centre[2] + 0.7 * shared + 0.5 * normal(random)});
    }
    return colours;
}

// A grade that mixes channels and casts.
std::vector<Vec> Graded(const std::vector<Vec>& colours) {
    std::vector<Vec> out;
    for (const Vec& c : colours) {
        out.push_back({0.8 * c[0] + 0.2 * c[1] + 0.05, 0.1 * c[0] + 0.7 * c[1] + 0.15 * c[2],
                       0.3 * c[1] + 0.6 * c[2] + 0.1});
    }
    return out;
}

Mat Mul(const Mat& a, const Mat& b) {
    Mat m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) m[r][c] += a[r][k] * b[k][c];
    return m;
}

Mat Inverse(const Mat& m) {
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Mat inv;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            inv[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
        }
    }
    return inv;
}

// The square root of a symmetric positive definite matrix by the
// Denman-Beavers iteration (the product diagonalises instead).
Mat Sqrt(const Mat& a) {
    Mat y = a;
    Mat z = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    for (int i = 0; i < 60; ++i) {
        const Mat yi = Inverse(y), zi = Inverse(z);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                const double ny = 0.5 * (y[r][c] + zi[r][c]);
                const double nz = 0.5 * (z[r][c] + yi[r][c]);
                y[r][c] = ny;
                z[r][c] = nz;
            }
        }
    }
    return y;
}

// The linear Monge-Kantorovich map; both covariances regularised by 1e-5 on
// the diagonal, as the product documents.
std::pair<Mat, Vec> ReferenceMkl(const Points& s, const Points& t) {
    auto moments = [](const Points& p, Vec& mean, Mat& cov) {
        mean = {};
        cov = {};
        for (std::size_t i = 0; i < p.at.size(); ++i)
            for (int c = 0; c < 3; ++c) mean[c] += p.weight[i] * p.at[i][c];
        for (std::size_t i = 0; i < p.at.size(); ++i)
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    cov[r][c] += p.weight[i] * (p.at[i][r] - mean[r]) * (p.at[i][c] - mean[c]);
        for (int i = 0; i < 3; ++i) cov[i][i] += 1e-5;
    };
    Vec ms, mt;
    Mat cs, ct;
    moments(s, ms, cs);
    moments(t, mt, ct);
    const Mat root = Sqrt(cs);
    const Mat inverse_root = Inverse(root);
    const Mat t_matrix = Mul(Mul(inverse_root, Sqrt(Mul(Mul(root, ct), root))), inverse_root);
    Vec offset;
    for (int r = 0; r < 3; ++r) {
        offset[r] = mt[r];
        for (int c = 0; c < 3; ++c) offset[r] -= t_matrix[r][c] * ms[c];
    }
    return {t_matrix, offset};
}

// xoshiro256** seeded by splitmix64, from their authors' published code.
struct Xoshiro {
    std::uint64_t s[4];
    explicit Xoshiro(std::uint64_t seed) {
        for (auto& w : s) {
            std::uint64_t z = (seed += 0x9E3779B97F4A7C15u);
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
            w = z ^ (z >> 31);
        }
    }
    static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::uint64_t Next() {
        const std::uint64_t result = Rotl(s[1] * 5, 7) * 9, t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = Rotl(s[3], 45);
        return result;
    }
    double Signed() { return static_cast<double>(Next() >> 11) / 4503599627370496.0 - 1.0; }
};

double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The transfer of one projection: the source value's share of weight below
// it (half its own), read back through the target's quantiles, both linear
// between distinct values; shifted beyond the source's ends.
struct Plain1D {
    std::vector<double> x, y;
    static void Cdf(const std::vector<double>& v, const std::vector<double>& w, std::vector<double>& xs,
                    std::vector<double>& cs) {
        std::map<double, double> mass;
        for (std::size_t i = 0; i < v.size(); ++i) mass[v[i]] += w[i];
        double total = 0, below = 0;
        for (const auto& [value, m] : mass) total += m;
        for (const auto& [value, m] : mass) {
            xs.push_back(value);
            cs.push_back((below + m / 2) / total);
            below += m;
        }
    }
    double operator()(double v) const {
        if (v <= x.front()) return y.front() + v - x.front();
        if (v >= x.back()) return y.back() + v - x.back();
        std::size_t k = 1;
        while (x[k] <= v) ++k;
        return y[k - 1] + (v - x[k - 1]) / (x[k] - x[k - 1]) * (y[k] - y[k - 1]);
    }
};

Plain1D Plain1DTransfer(const std::vector<double>& s, const std::vector<double>& sw,
                        const std::vector<double>& t, const std::vector<double>& tw) {
    Plain1D map;
    std::vector<double> sc, tx, tc;
    Plain1D::Cdf(s, sw, map.x, sc);
    Plain1D::Cdf(t, tw, tx, tc);
    for (const double c : sc) {
        if (c <= tc.front()) {
            map.y.push_back(tx.front());
        } else if (c >= tc.back()) {
            map.y.push_back(tx.back());
        } else {
            std::size_t j = 0;
            while (tc[j + 1] <= c) ++j;
            map.y.push_back(tx[j] + (c - tc[j]) / (tc[j + 1] - tc[j]) * (tx[j + 1] - tx[j]));
        }
    }
    return map;
}

// Pitie's iterative distribution transfer: 20 rotations, Gram-Schmidt on
// uniform vectors (redrawn below a norm of 1/8), seed 0x48756D656D696D63;
// returns the grid nodes moved alongside the source points.
std::vector<Vec> ReferenceIdt(const Points& s, const Points& t, std::vector<Vec> nodes) {
    Xoshiro random(0x48756D656D696D63u);
    std::vector<Vec> points = s.at;
    for (int iteration = 0; iteration < 20; ++iteration) {
        Mat axes{};
        for (int a = 0; a < 3;) {
            Vec v{random.Signed(), random.Signed(), random.Signed()};
            for (int b = 0; b < a; ++b) {
                const double d = Dot(v, axes[b]);
                for (int c = 0; c < 3; ++c) v[c] -= d * axes[b][c];
            }
            const double norm = std::sqrt(Dot(v, v));
            if (norm < 0.125) continue;
            for (int c = 0; c < 3; ++c) axes[a][c] = v[c] / norm;
            ++a;
        }
        std::array<Plain1D, 3> maps;
        for (int a = 0; a < 3; ++a) {
            std::vector<double> sp, tp;
            for (const Vec& p : points) sp.push_back(Dot(axes[a], p));
            for (const Vec& p : t.at) tp.push_back(Dot(axes[a], p));
            maps[a] = Plain1DTransfer(sp, s.weight, tp, t.weight);
        }
        for (auto* set : {&points, &nodes}) {
            for (Vec& p : *set) {
                Vec moved = p;
                for (int a = 0; a < 3; ++a) {
                    const double proj = Dot(axes[a], p);
                    for (int c = 0; c < 3; ++c) moved[c] += (maps[a](proj) - proj) * axes[a][c];
                }
                p = moved;
            }
        }
    }
    return nodes;
}

std::vector<Vec> GridNodes(int size) {
    std::vector<Vec> nodes;
    for (int k = 0; k < size; ++k)
        for (int j = 0; j < size; ++j)
            for (int i = 0; i < size; ++i)
                nodes.push_back({i / double(size - 1), j / double(size - 1), k / double(size - 1)});
    return nodes;
}

WeightedPoints Weighted(const Points& p) {
    WeightedPoints w;
    for (const Vec& v : p.at) w.points.push_back(v);
    w.weights = p.weight;
    return w;
}

struct Pair {
    JointHistogram source, target;
};

Pair GradedPair(int bins) {
    const std::vector<Vec> colours = Cluster(5, 20000, {0.45, 0.4, 0.35}, 0.08);
    return {Bin(colours, bins), Bin(Graded(colours), bins)};
}

// The raw mapping of the grid, before smoothing, within 1e-9 of the plain
// implementations: the methods are the published ones, summed differently.
// A tight cluster at fine bins and a few extreme colours: most projections
// crowd into a small part of their range.
Pair CrowdedPair() {
    std::vector<Vec> colours = Cluster(21, 20000, {0.3, 0.5, 0.6}, 0.003);
    for (const Vec extreme : {Vec{0, 0, 0}, Vec{1, 1, 1}, Vec{1, 0, 0.5}}) {
        for (int k = 0; k < 3; ++k) colours.push_back(extreme);
    }
    return {Bin(colours, 128), Bin(Graded(colours), 128)};
}

TEST(TransferLutTest, GridMappingMatchesPlainImplementations) {
    for (const bool crowded : {false, true}) {
        SCOPED_TRACE(crowded ? "crowded" : "spread");
        const Pair pair = crowded ? CrowdedPair() : GradedPair(32);
        const Points s = CentresOf(pair.source), t = CentresOf(pair.target);
        const int size = 9;
        const std::vector<Vec> nodes = GridNodes(size);

        const std::vector<Colour> mkl = MapLutGrid(Weighted(s), Weighted(t), TransferMethod::kMkl, size);
        const auto [matrix, offset] = ReferenceMkl(s, t);
        const std::vector<Colour> idt = MapLutGrid(Weighted(s), Weighted(t), TransferMethod::kIdt, size);
        const std::vector<Vec> reference_idt = ReferenceIdt(s, t, nodes);
        double worst_mkl = 0, worst_idt = 0;
        for (std::size_t n = 0; n < nodes.size(); ++n) {
            for (int c = 0; c < 3; ++c) {
                const double expected = Dot(matrix[c], nodes[n]) + offset[c];
                worst_mkl = std::max(worst_mkl, std::fabs(mkl[n][c] - expected));
                worst_idt = std::max(worst_idt, std::fabs(idt[n][c] - reference_idt[n][c]));
            }
        }
        EXPECT_LT(worst_mkl, 1e-9);
        EXPECT_LT(worst_idt, 1e-9);
    }
}

double Node(const TransferLut& lut, std::size_t n, int c) {
    const std::size_t size = static_cast<std::size_t>(lut.size);
    const std::size_t at[3] = {n % size, n / size % size, n / (size * size)};
    return static_cast<double>(at[c]) / (lut.size - 1);
}

// Where every node is occupied the smoothing leaves an affine mapping as it
// is, so the MKL cube is the plain map, clamped.
TEST(TransferLutTest, MklCubeOfAFullSourceIsTheAffineMap) {
    std::vector<Vec> colours;
    for (int b = 0; b < 16; ++b)
        for (int g = 0; g < 16; ++g)
            for (int r = 0; r < 16; ++r)
                for (int k = 0; k <= (r + 2 * g + 3 * b) % 3; ++k)
                    colours.push_back({(r + 0.5) / 16, (g + 0.5) / 16, (b + 0.5) / 16});
    const JointHistogram source = Bin(colours, 16);
    const JointHistogram target = Bin(Graded(colours), 16);
    const auto [matrix, offset] = ReferenceMkl(CentresOf(source), CentresOf(target));
    const TransferLut lut = ComputeTransferLut(source, target, TransferMethod::kMkl, 17);
    ASSERT_EQ(lut.values.size(), 17u * 17u * 17u * 3u);
    double worst = 0;
    for (std::size_t n = 0; n < lut.values.size() / 3; ++n) {
        const Vec node{Node(lut, n, 0), Node(lut, n, 1), Node(lut, n, 2)};
        for (int c = 0; c < 3; ++c) {
            const double expected = std::clamp(Dot(matrix[c], node) + offset[c], 0.0, 1.0);
            worst = std::max(worst, std::fabs(lut.values[3 * n + c] - expected));
        }
    }
    EXPECT_LT(worst, 1e-9);
}

// A histogram matched to itself gives the identity cube within one 8-bit
// level, by both methods, at several sizes.
TEST(TransferLutTest, SelfMatchIsTheIdentity) {
    const JointHistogram histogram = GradedPair(128).source;
    for (const TransferMethod method : {TransferMethod::kIdt, TransferMethod::kMkl}) {
        for (const int size : {2, 17, 33}) {
            SCOPED_TRACE("size " + std::to_string(size));
            const TransferLut lut = ComputeTransferLut(histogram, histogram, method, size);
            double worst = 0;
            for (std::size_t n = 0; n < lut.values.size() / 3; ++n)
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::fabs(lut.values[3 * n + c] - Node(lut, n, c)));
            EXPECT_LT(worst, 1.0 / 255.0);
        }
    }
}

TEST(TransferLutTest, CubesAreOrderedInRangeAndRepeatable) {
    const Pair pair = GradedPair(64);
    for (const TransferMethod method : {TransferMethod::kIdt, TransferMethod::kMkl}) {
        const TransferLut lut = ComputeTransferLut(pair.source, pair.target, method, 33);
        const TransferLut again = ComputeTransferLut(pair.source, pair.target, method, 33);
        ASSERT_EQ(lut.values.size(), again.values.size());
        EXPECT_EQ(std::memcmp(lut.values.data(), again.values.data(), lut.values.size() * sizeof(double)), 0);
        const std::size_t stride[3] = {1, 33, 33 * 33};
        for (std::size_t n = 0; n < lut.values.size() / 3; ++n) {
            for (int c = 0; c < 3; ++c) {
                const double v = lut.values[3 * n + c];
                ASSERT_TRUE(v >= 0.0 && v <= 1.0) << v;
                // Along its own axis each channel never falls.
                if (Node(lut, n, c) < 1.0) {
                    ASSERT_LE(v, lut.values[3 * (n + stride[c]) + c]) << "node " << n;
                }
            }
        }
    }
}

std::uint64_t Fnv1a(const std::vector<double>& values) {
    std::uint64_t hash = 0xCBF29CE484222325u;
    const auto* bytes = reinterpret_cast<const unsigned char*>(values.data());
    for (std::size_t i = 0; i < values.size() * sizeof(double); ++i)
        hash = (hash ^ bytes[i]) * 0x100000001B3u;
    return hash;
}

// The same histograms give the same cube bit for bit with every compiler
// (the g++ and the clang suites both check these sums).
TEST(TransferLutTest, CubesAreTheSameBitForBitEverywhere) {
    const Pair pair = GradedPair(64);
    const TransferLut idt = ComputeTransferLut(pair.source, pair.target, TransferMethod::kIdt, 17, 0.8);
    const TransferLut mkl = ComputeTransferLut(pair.source, pair.target, TransferMethod::kMkl, 17, 0.8);
    EXPECT_EQ(Fnv1a(idt.values), 0xb3b702c31dcca502u) << std::hex << Fnv1a(idt.values);
    EXPECT_EQ(Fnv1a(mkl.values), 0x12271cb2cc38e57bu) << std::hex << Fnv1a(mkl.values);
}

// On the data the smoothed IDT cube stays near the plain IDT: at nodes in
// the thick of the source, within 3 levels of 8 bits.
TEST(TransferLutTest, IdtCubeFollowsTheDataWhereItIsDense) {
    const Pair pair = GradedPair(32);
    const Points s = CentresOf(pair.source), t = CentresOf(pair.target);
    const int size = 17;
    const std::vector<Vec> reference = ReferenceIdt(s, t, GridNodes(size));
    const TransferLut lut = ComputeTransferLut(pair.source, pair.target, TransferMethod::kIdt, size);
    int dense = 0;
    double worst = 0;
    for (std::size_t n = 0; n < reference.size(); ++n) {
        const Vec node{Node(lut, n, 0), Node(lut, n, 1), Node(lut, n, 2)};
        // Within one standard deviation of the cluster's centre, along its diagonal.
        const Vec d{node[0] - 0.45, node[1] - 0.4, node[2] - 0.35};
        if (Dot(d, d) > 0.08 * 0.08) continue;
        ++dense;
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::fabs(lut.values[3 * n + c] - reference[n][c]));
    }
    EXPECT_GT(dense, 3);
    EXPECT_LT(worst, 3.0 / 255.0);
}

// A hue rotation: the raw IDT mapping of such a grade lowers red somewhere
// as red rises; the cube must not.
TEST(TransferLutTest, SmoothingRemovesReversalsOfTheRawMapping) {
    const std::vector<Vec> colours = Cluster(9, 20000, {0.5, 0.45, 0.4}, 0.1);
    std::vector<Vec> rotated;
    for (const Vec& c : colours) rotated.push_back({c[1], c[2] * 0.9 + 0.05, c[0]});
    const JointHistogram source = Bin(colours, 32);
    const JointHistogram target = Bin(rotated, 32);
    const int size = 17;
    const std::size_t stride[3] = {1, 17, 17 * 17};
    auto reversals = [&](auto value) {
        int count = 0;
        for (std::size_t n = 0; n < stride[2] * 17; ++n) {
            for (int c = 0; c < 3; ++c) {
                if ((n / stride[c]) % 17 < 16 && value(n + stride[c], c) < value(n, c) - 1e-12) ++count;
            }
        }
        return count;
    };
    const std::vector<Colour> raw =
        MapLutGrid(Weighted(CentresOf(source)), Weighted(CentresOf(target)), TransferMethod::kIdt, size);
    ASSERT_GT(reversals([&](std::size_t n, int c) { return raw[n][c]; }), 0) << "the fixture shows no fault";
    const TransferLut lut = ComputeTransferLut(source, target, TransferMethod::kIdt, size);
    EXPECT_EQ(reversals([&](std::size_t n, int c) { return lut.values[3 * n + c]; }), 0);
}

// Where the data itself asks for a reversal (dense nodes whose raw red falls
// as red rises), the cube keeps red in order rather than follow it.
TEST(TransferLutTest, SmoothingKeepsADenseReversalInOrder) {
    const int size = 5;
    std::vector<Colour> mapped;
    WeightedPoints source;
    for (int k = 0; k < size; ++k) {
        for (int j = 0; j < size; ++j) {
            for (int i = 0; i < size; ++i) {
                const double r = i / 4.0, g = j / 4.0, b = k / 4.0;
                // Red turns back between the second and third node.
                mapped.push_back({i == 2 ? 0.1 : r, g, b});
                source.points.push_back({r, g, b});
                // The two nodes around it hold most of the source.
                source.weights.push_back(i == 1 || i == 2 ? 0.5 / 50.0 : 0.5 / 75.0);
            }
        }
    }
    const std::vector<Colour> smoothed = SmoothLut(size, mapped, source);
    for (std::size_t n = 0; n + 1 < smoothed.size(); ++n) {
        if (n % size < size - 1) {
            EXPECT_LE(smoothed[n][0], smoothed[n + 1][0]) << "node " << n;
        }
    }
}

// Away from the data a node follows the occupied mapping: every
// displacement of the cube lies among those of the occupied nodes (the
// nodes of the cells that hold a source point), although the affine map
// itself reaches far beyond them there.
TEST(TransferLutTest, EmptyNodesFollowTheOccupiedMapping) {
    const std::vector<Vec> colours = Cluster(11, 5000, {0.5, 0.5, 0.5}, 0.04);
    std::vector<Vec> stretched;
    for (const Vec& c : colours) {
        stretched.push_back(
            {0.5 + 1.6 * (c[0] - 0.5), 0.5 + 1.3 * (c[1] - 0.5) + 0.02, 0.5 + 0.7 * (c[2] - 0.5)});
    }
    const JointHistogram source = Bin(colours, 32);
    const JointHistogram target = Bin(stretched, 32);
    const int size = 17;
    const Points s = CentresOf(source);
    const std::vector<Colour> raw =
        MapLutGrid(Weighted(s), Weighted(CentresOf(target)), TransferMethod::kMkl, size);
    const TransferLut lut = ComputeTransferLut(source, target, TransferMethod::kMkl, size);
    std::vector<bool> occupied(raw.size(), false);
    for (const Vec& p : s.at) {
        for (int corner = 0; corner < 8; ++corner) {
            std::size_t n = 0, scale = 1;
            for (int c = 0; c < 3; ++c, scale *= size)
                n += (static_cast<std::size_t>(p[c] * (size - 1)) + ((corner >> c) & 1)) * scale;
            occupied[n] = true;
        }
    }
    Vec low{1, 1, 1}, high{-1, -1, -1};
    for (std::size_t n = 0; n < raw.size(); ++n) {
        if (!occupied[n]) continue;
        for (int c = 0; c < 3; ++c) {
            low[c] = std::min(low[c], raw[n][c] - Node(lut, n, c));
            high[c] = std::max(high[c], raw[n][c] - Node(lut, n, c));
        }
    }
    int raw_outside = 0;
    for (std::size_t n = 0; n < raw.size(); ++n) {
        for (int c = 0; c < 3; ++c) {
            const double d = lut.values[3 * n + c] - Node(lut, n, c);
            EXPECT_TRUE(d >= low[c] - 1e-12 && d <= high[c] + 1e-12)
                << "node " << n << " channel " << c << ": " << d;
            const double raw_d = raw[n][c] - Node(lut, n, c);
            if (raw_d < low[c] - 0.01 || raw_d > high[c] + 0.01) ++raw_outside;
        }
    }
    EXPECT_GT(raw_outside, 100) << "the fixture shows no fault";
}

TEST(TransferLutTest, StrengthBlendsFromTheIdentity) {
    const Pair pair = GradedPair(32);
    const TransferLut none = ComputeTransferLut(pair.source, pair.target, TransferMethod::kMkl, 5, 0.0);
    const TransferLut full = ComputeTransferLut(pair.source, pair.target, TransferMethod::kMkl, 5, 1.0);
    const TransferLut half = ComputeTransferLut(pair.source, pair.target, TransferMethod::kMkl, 5, 0.5);
    for (std::size_t n = 0; n < none.values.size() / 3; ++n) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(none.values[3 * n + c], Node(none, n, c));
            // Where the full cube is not clamped, half is halfway.
            const double v = full.values[3 * n + c];
            if (v > 0.0 && v < 1.0) {
                EXPECT_NEAR(half.values[3 * n + c], 0.5 * (v + Node(none, n, c)), 1e-12);
            }
        }
    }
}

TEST(TransferLutTest, RefusesWhatMakesNoCube) {
    const Pair pair = GradedPair(32);
    const JointHistogram other = GradedPair(64).target;
    EXPECT_THROW(ComputeTransferLut(pair.source, other, TransferMethod::kIdt), HistogramInputError);
    EXPECT_THROW(ComputeTransferLut(pair.source, pair.target, TransferMethod::kIdt, 1),
                 std::invalid_argument);
    EXPECT_THROW(ComputeTransferLut(pair.source, pair.target, TransferMethod::kIdt, 66),
                 std::invalid_argument);
    EXPECT_THROW(ComputeTransferLut(pair.source, pair.target, TransferMethod::kMkl, 33, 1.5),
                 std::invalid_argument);
    EXPECT_THROW(ComputeTransferLut(pair.source, pair.target, TransferMethod::kMkl, 33, std::nan("")),
                 std::invalid_argument);
    EXPECT_EQ(ParseTransferMethod("idt"), TransferMethod::kIdt);
    EXPECT_EQ(ParseTransferMethod("mkl"), TransferMethod::kMkl);
    EXPECT_FALSE(ParseTransferMethod("IDT").has_value());
}

}  // namespace
