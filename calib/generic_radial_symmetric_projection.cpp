#include "calib/generic_radial_symmetric_projection.h"

#include <opencv2/core.hpp>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace zb {
namespace calib {

namespace {

using namespace zb::types;

template <typename T>
struct CvDepth;
template <>
struct CvDepth<float> {
    static constexpr int value = CV_32F;
};
template <>
struct CvDepth<double> {
    static constexpr int value = CV_64F;
};

// rho(theta) with pow in double; the float overloads keep rho as a float running sum, rounded
// after every addition.
template <typename T>
T oddPolynomial(const GenericRadialSymmetricProjection& model, T theta)
{
    T rho = T(0);
    for (std::size_t i = 0; i < model.numParamsK(); ++i) {
        rho = static_cast<T>(static_cast<double>(rho) +
                             std::pow(static_cast<double>(theta), static_cast<double>(2 * i + 1)) * model.k(i));
    }
    return rho;
}

// Smallest non-negative real theta with rho(theta) = r, or NaN.
template <typename T>
T solveTheta(const GenericRadialSymmetricProjection& model, T r)
{
    const std::size_t n = model.numParamsK();
    T theta = std::numeric_limits<T>::quiet_NaN();
    if (n == 0) {
        return theta;
    }

    // Small models (the usual five coefficients) solve on the stack; the matrices are views.
    constexpr std::size_t kInline = 16;
    std::array<T, 2 * kInline> coeffStack;
    std::array<T, 4 * kInline> rootStack;
    std::vector<T> coeffHeap;
    std::vector<T> rootHeap;
    T* coeffData = coeffStack.data();
    T* rootData = rootStack.data();
    if (n > kInline) {
        coeffHeap.resize(2 * n);
        rootHeap.resize(2 * (2 * n - 1));
        coeffData = coeffHeap.data();
        rootData = rootHeap.data();
    }
    const int numCoeffs = static_cast<int>(2 * n);
    const int numRoots = numCoeffs - 1;
    cv::Mat coeffs(1, numCoeffs, CvDepth<T>::value, coeffData);
    cv::Mat roots(numRoots, 1, CV_MAKETYPE(CvDepth<T>::value, 2), rootData);
    coeffs.setTo(cv::Scalar::all(0));

    // Only the first d roots belong to the polynomial's true degree; the root finder reports
    // leftovers for vanishing leading coefficients that must never be picked.
    std::size_t d = 0;
    for (std::size_t i = 0; i < n; ++i) {
        coeffs.at<T>(0, static_cast<int>(2 * i + 1)) = static_cast<T>(model.k(i));
        if (model.k(i) != 0.0) {
            d = 2 * i + 1;
        }
    }
    coeffs.at<T>(0, 0) = T(0) - r;

    cv::solvePoly(coeffs, roots, 300);

    const T eps = std::numeric_limits<T>::epsilon();
    for (std::size_t q = 0; q < d && q < static_cast<std::size_t>(roots.rows); ++q) {
        const cv::Vec<T, 2>& root = roots.at<cv::Vec<T, 2>>(static_cast<int>(q));
        if (std::abs(root[1]) < eps && root[0] >= T(0)) {
            if (std::isnan(theta) || root[0] < theta) {
                theta = root[0];
            }
        }
    }
    return theta;
}

template <typename T>
Polar<T> projectSpherical(const GenericRadialSymmetricProjection& model, const Spherical<T>& s)
{
    return {s.phi, oddPolynomial(model, s.theta)};
}

template <typename T>
Point2d<T> projectPoint(const GenericRadialSymmetricProjection& model, const Point3d<T>& p)
{
    const T phi = std::atan2(p.y, p.x);
    const T theta = std::atan2(std::sqrt(p.x * p.x + p.y * p.y), p.z);
    const T rho = oddPolynomial(model, theta);
    return {std::cos(phi) * rho, std::sin(phi) * rho};
}

template <typename T>
Spherical<T> reprojectPolar(const GenericRadialSymmetricProjection& model, const Polar<T>& p)
{
    return {p.phi, solveTheta(model, p.r), T(1)};
}

template <typename T>
Point3d<T> reprojectPoint(const GenericRadialSymmetricProjection& model, const Point2d<T>& p)
{
    const T phi = std::atan2(p.y, p.x);
    const T r = std::sqrt(p.x * p.x + p.y * p.y);
    const T theta = solveTheta(model, r);
    // Conversion of (phi, theta, 1); a NaN theta makes all three components NaN.
    const T sinTheta = std::sin(theta);
    return {sinTheta * std::cos(phi), sinTheta * std::sin(phi), std::cos(theta)};
}

}  // namespace

Point2d<float> project(const GenericRadialSymmetricProjection& model, const Point3d<float>& p)
{
    return projectPoint(model, p);
}
Point2d<double> project(const GenericRadialSymmetricProjection& model, const Point3d<double>& p)
{
    return projectPoint(model, p);
}
Polar<float> project(const GenericRadialSymmetricProjection& model, const Spherical<float>& s)
{
    return projectSpherical(model, s);
}
Polar<double> project(const GenericRadialSymmetricProjection& model, const Spherical<double>& s)
{
    return projectSpherical(model, s);
}
Point3d<float> reproject(const GenericRadialSymmetricProjection& model, const Point2d<float>& p)
{
    return reprojectPoint(model, p);
}
Point3d<double> reproject(const GenericRadialSymmetricProjection& model, const Point2d<double>& p)
{
    return reprojectPoint(model, p);
}
Spherical<float> reproject(const GenericRadialSymmetricProjection& model, const Polar<float>& p)
{
    return reprojectPolar(model, p);
}
Spherical<double> reproject(const GenericRadialSymmetricProjection& model, const Polar<double>& p)
{
    return reprojectPolar(model, p);
}

}  // namespace calib
}  // namespace zb
