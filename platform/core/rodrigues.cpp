#include "platform/core/rodrigues.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zb::math {

namespace {

// Below this angle the factors of both directions come from their series: the first dropped term
// is under 1e-25 of the kept ones, and the closed forms would divide vanishing numbers by each
// other (or by zero for the zero rotation).
constexpr double kSeriesAngle = 1e-4;

// A matrix whose columns are orthonormal to within this is taken as the rotation it stands for.
// One further from it is first replaced by the nearest rotation, so that a matrix that is only
// roughly a rotation still gives that rotation's vector; doing that to every matrix would instead
// add rounding of the order of 1e-16 to each entry, which swamps the off-diagonal entries of very
// small rotations.
constexpr double kOrthonormalTolerance = 1e-10;

template <typename T>
T maxDeviationFromOrthonormal(const types::Mat<T, 3, 3>& r)
{
    T deviation = 0;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const T dot = r(0, i) * r(0, j) + r(1, i) * r(1, j) + r(2, i) * r(2, j);
            deviation = std::max(deviation, std::fabs(dot - (i == j ? T(1) : T(0))));
        }
    }
    return deviation;
}

template <typename T>
types::Mat<T, 3, 3> nearestRotation(const types::Mat<T, 3, 3>& matrix)
{
    cv::Matx<T, 3, 3> m(matrix.data());
    cv::Mat w, u, vt;
    cv::SVD::compute(m, w, u, vt);
    const cv::Mat r = u * vt;
    types::Mat<T, 3, 3> result;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            result(i, j) = r.at<T>(i, j);
        }
    }
    return result;
}

}  // namespace

// R = I + a·[v]× + b·[v]×², with a = sin θ / θ and b = (1 − cos θ) / θ², θ = |v|. The diagonal takes
// [v]×² as −(sum of the other two squares) and b as half the square of sin(θ/2)/(θ/2), so that no
// entry is the small difference of two numbers near 1: each entry is accurate relative to its own
// size, the second-order entries of tiny rotations included.
template <typename T>
types::Mat<T, 3, 3> rodrigues(const types::Mat<T, 3, 1>& vector)
{
    const T x = vector[0];
    const T y = vector[1];
    const T z = vector[2];
    const T xx = x * x;
    const T yy = y * y;
    const T zz = z * z;
    const T theta2 = xx + yy + zz;
    const T theta = std::sqrt(theta2);
    T a;
    T b;
    if (theta < T(kSeriesAngle)) {
        a = T(1) - theta2 / T(6) * (T(1) - theta2 / T(20));
        b = T(0.5) - theta2 / T(24) * (T(1) - theta2 / T(30));
    } else {
        a = std::sin(theta) / theta;
        const T half = theta / T(2);
        const T sinc = std::sin(half) / half;
        b = T(0.5) * sinc * sinc;
    }
    types::Mat<T, 3, 3> r;
    r(0, 0) = T(1) - b * (yy + zz);
    r(1, 1) = T(1) - b * (xx + zz);
    r(2, 2) = T(1) - b * (xx + yy);
    r(0, 1) = b * x * y - a * z;
    r(1, 0) = b * x * y + a * z;
    r(0, 2) = b * x * z + a * y;
    r(2, 0) = b * x * z - a * y;
    r(1, 2) = b * y * z - a * x;
    r(2, 1) = b * y * z + a * x;
    return r;
}

// The antisymmetric part of R is sin θ times the axis and its trace gives cos θ; θ = atan2 of the
// two is accurate over [0, π], unlike acos near 0 and π. The axis comes from the antisymmetric part
// up to a quarter turn. Beyond it sin θ shrinks towards the half turn while the antisymmetric part
// keeps rounding errors of the size of the entries, so the axis is taken from the symmetric part
// R + Rᵀ − 2·cos θ·I = 2·(1 − cos θ)·k·kᵀ instead, using its column with the largest diagonal
// entry, and the antisymmetric part only chooses its sign. At the half turn itself both signs give
// the same rotation.
template <typename T>
types::Mat<T, 3, 1> rodrigues(const types::Mat<T, 3, 3>& matrix)
{
    types::Mat<T, 3, 1> result;
    for (const T entry : matrix) {
        if (!std::isfinite(entry)) {
            result[0] = result[1] = result[2] = std::numeric_limits<T>::quiet_NaN();
            return result;
        }
    }
    const types::Mat<T, 3, 3> r =
        maxDeviationFromOrthonormal(matrix) > T(kOrthonormalTolerance) ? nearestRotation(matrix) : matrix;

    // sin θ · axis, and cos θ.
    const T vx = (r(2, 1) - r(1, 2)) / T(2);
    const T vy = (r(0, 2) - r(2, 0)) / T(2);
    const T vz = (r(1, 0) - r(0, 1)) / T(2);
    const T c = (r(0, 0) + r(1, 1) + r(2, 2) - T(1)) / T(2);

    if (c >= T(0)) {
        const T s = std::sqrt(vx * vx + vy * vy + vz * vz);
        const T theta = std::atan2(s, c);
        // θ / sin θ
        T factor;
        if (theta < T(kSeriesAngle)) {
            const T theta2 = theta * theta;
            factor = T(1) + theta2 / T(6) * (T(1) + theta2 * T(7) / T(60));
        } else {
            factor = theta / s;
        }
        result[0] = vx * factor;
        result[1] = vy * factor;
        result[2] = vz * factor;
        return result;
    }

    int i = 0;
    if (r(1, 1) > r(i, i)) {
        i = 1;
    }
    if (r(2, 2) > r(i, i)) {
        i = 2;
    }
    // Column i of R + Rᵀ − 2·cos θ·I, halved: (1 − cos θ)·k_i·k.
    T u[3];
    for (int j = 0; j < 3; ++j) {
        u[j] = j == i ? r(i, i) - c : (r(i, j) + r(j, i)) / T(2);
    }
    const T length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    T k[3] = {u[0] / length, u[1] / length, u[2] / length};
    T s = k[0] * vx + k[1] * vy + k[2] * vz;
    if (s < T(0)) {
        for (T& component : k) {
            component = -component;
        }
        s = -s;
    }
    const T theta = std::atan2(s, c);
    for (int j = 0; j < 3; ++j) {
        result[j] = k[j] * theta;
    }
    return result;
}

template ZB_CORE_API types::Mat<double, 3, 3> rodrigues<double>(const types::Mat<double, 3, 1>&);
template ZB_CORE_API types::Mat<double, 3, 1> rodrigues<double>(const types::Mat<double, 3, 3>&);

}  // namespace zb::math
