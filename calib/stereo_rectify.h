#pragma once

// Rectifying orientations for a stereo pair.
//
// Given the extrinsics a and b of two cameras (world point p ↦ camera point R·p + t, millimetres),
// ra and rb keep each camera's centre and give both one common rotation R whose rows are
//   x  = unit(cb − ca)      the baseline, from a's centre to b's,
//   y  = unit(z × x)        with z = unit(oa + ob), the mean of the two optical axes,
//   z′ = unit(x × y)        the mean axis made orthogonal to the baseline,
// so that corresponding rows of the two rectified images lie on one line. Each translation
// becomes −R·centre. Computed in double precision.
//
// Degenerate pairs are not reported: coincident centres give a zero baseline and R = 0; opposite
// optical axes, or a baseline along the mean axis, give zero rows y and z′. unit(0) = 0, and a
// NaN input gives NaN rows. ra and rb may be the same objects as a and b.

#include "calib/export.h"
#include "calib/extrinsic.h"

namespace zb {
namespace calib {

ZB_CALIB_API void stereoRectify(const Extrinsic& a, const Extrinsic& b, Extrinsic& ra, Extrinsic& rb);

}  // namespace calib
}  // namespace zb
