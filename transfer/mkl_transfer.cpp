/*
 * Builds the affine map from two weighted point sets and applies it to single colours. MklTransfer
 * reduces both sets to mean and covariance, then takes matrix square roots through Function, which
 * splits a symmetric matrix with Eigen and rebuilds it from changed eigenvalues. The matrix has to
 * be finished before the offset, which is derived from it.
 */
#include "transfer/mkl_transfer.h"

#include <algorithm>
#include <cmath>

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix m{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) sum += a[r][k] * b[k][c];
            m[r][c] = sum;
        }
    }
    return m;
}

// A symmetric matrix's eigenvectors (columns of `vectors`) and eigenvalues,
// by cyclic Jacobi rotations: a fixed sequence of plain operations, so every
// compiler gives the same bits.
void Eigen(Matrix a, Matrix& vectors, Colour& values) {
    vectors = {{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}};
    for (int sweep = 0; sweep < 64; ++sweep) {
        // The sweeps end once these entries are exactly zero, so a diagonal matrix keeps the
        // identity as its vectors; otherwise 64 sweeps are the bound.
        const double off = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
        if (off == 0.0) break;
        for (int p = 0; p < 2; ++p) {
            for (int q = p + 1; q < 3; ++q) {
                // This entry needs no rotation, and theta would divide by zero.
                if (a[p][q] == 0.0) continue;
                const double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
                // The smaller root of t^2 + 2 theta t - 1 = 0, which keeps the angle within 45
                // degrees. With a[p][p] = a[q][q] = 2 and a[p][q] = 1, theta is 0, t is 1 and the
                // diagonal becomes 1 and 3.
                const double t =
                    (theta >= 0.0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0);
                const double s = t * c;
                for (int k = 0; k < 3; ++k) {
                    const double akp = a[k][p];
                    const double akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                for (int k = 0; k < 3; ++k) {
                    const double apk = a[p][k];
                    const double aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                for (int k = 0; k < 3; ++k) {
                    const double vkp = vectors[k][p];
                    const double vkq = vectors[k][q];
                    vectors[k][p] = c * vkp - s * vkq;
                    vectors[k][q] = s * vkp + c * vkq;
                }
            }
        }
    }
    for (int i = 0; i < 3; ++i) values[i] = a[i][i];
}

// V f(D) V^T for a symmetric matrix, f applied to eigenvalues clamped at 0.
template <typename F>
Matrix Function(const Matrix& a, F f) {
    Matrix v;
    Colour d;
    Eigen(a, v, d);
    Matrix m{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            double sum = 0.0;
            // Rounding can leave an eigenvalue slightly below 0, where a square root would give
            // NaN.
            for (int k = 0; k < 3; ++k) sum += v[r][k] * f(std::max(d[k], 0.0)) * v[c][k];
            m[r][c] = sum;
        }
    }
    return m;
}

Matrix Regularised(Matrix m) {
    for (int i = 0; i < 3; ++i) m[i][i] += kMklRegularisation;
    return m;
}

}  // namespace

Colour AffineMap::operator()(const Colour& x) const {
    Colour y;
    for (int r = 0; r < 3; ++r)
        y[r] = matrix[r][0] * x[0] + matrix[r][1] * x[1] + matrix[r][2] * x[2] + offset[r];
    return y;
}

AffineMap MklTransfer(const WeightedPoints& source, const WeightedPoints& target) {
    const PointMoments s = MomentsOf(source);
    const PointMoments t = MomentsOf(target);
    const Matrix cs = Regularised(s.covariance);
    const Matrix ct = Regularised(t.covariance);
    const Matrix root = Function(cs, [](double x) { return std::sqrt(x); });
    // The regularisation keeps the eigenvalues of cs at about 1e-5 or more, so this factor stays
    // finite, at most about 316.
    const Matrix inverse_root = Function(cs, [](double x) { return 1.0 / std::sqrt(x); });
    const Matrix middle = Function(Multiply(Multiply(root, ct), root), [](double x) { return std::sqrt(x); });
    AffineMap map;
    // Along a single axis this comes to sqrt(ct / cs): variances 0.01 and 0.04 give sqrt(0.04001 /
    // 0.01001), about 2.
    map.matrix = Multiply(Multiply(inverse_root, middle), inverse_root);
    for (int r = 0; r < 3; ++r) {
        // Chosen so that the source mean lands on the target mean.
        map.offset[r] = t.mean[r] - (map.matrix[r][0] * s.mean[0] + map.matrix[r][1] * s.mean[1] +
                                     map.matrix[r][2] * s.mean[2]);
    }
    return map;
}
