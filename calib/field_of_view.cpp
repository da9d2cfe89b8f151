#include "calib/field_of_view.h"

#include <cmath>
#include <cstddef>

namespace zb {
namespace calib {

namespace {

// thetaMax in steps of 5 degrees, scaled down by along / across when the image is longer across,
// then rounded up to the next multiple of 10 degrees.
double fovDegrees(double thetaMax, std::size_t along, std::size_t across)
{
    const double halfPi = std::atan(1.0) * 4.0 * 0.5;
    double a = thetaMax / halfPi * 18.0;
    if (across > along) {
        a = a * static_cast<double>(along);
        a = a / static_cast<double>(across);
    }
    return std::floor(a) * 10.0 + 10.0;
}

}  // namespace

double estimateHFov(const Intrinsic& intrinsic)
{
    return fovDegrees(intrinsic.thetaMax(), intrinsic.imageWidth(), intrinsic.imageHeight());
}

double estimateVFov(const Intrinsic& intrinsic)
{
    return fovDegrees(intrinsic.thetaMax(), intrinsic.imageHeight(), intrinsic.imageWidth());
}

}  // namespace calib
}  // namespace zb
