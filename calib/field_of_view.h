#pragma once

// Coarse fields of view of an intrinsic, in degrees, as multiples of 10.
//
// The estimate is the smallest multiple of 10 degrees strictly above twice thetaMax (the largest
// angle from the optical axis that the image covers), scaled down by the ratio of the two image
// sizes along the shorter side of a non-square image: thetaMax = π/2 on a square image gives 190,
// a thetaMax just below π/2 gives 180. Nothing is reported: a NaN thetaMax gives NaN.

#include "calib/export.h"
#include "calib/intrinsic.h"

namespace zb {
namespace calib {

// Across the image width.
ZB_CALIB_API double estimateHFov(const Intrinsic& intrinsic);
// Down the image height.
ZB_CALIB_API double estimateVFov(const Intrinsic& intrinsic);

}  // namespace calib
}  // namespace zb
