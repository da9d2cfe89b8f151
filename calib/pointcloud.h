#pragma once

// Point clouds from distance images.
//
// Frame: the camera's own frame (optical axis +Z, x to the right, y down), millimetres.
// Input: one unsigned 16-bit distance per pixel, in millimetres, measured from the camera centre
// along the pixel's ray (not as depth along the optical axis); 0 means no measurement.
// Output: one float point per pixel, laid out like the distance image: point (i, j) is the unit
// ray of pixel x = j, y = i times the distance, or (NaN, NaN, NaN) where the distance is 0. A
// pixel whose ray the model cannot give has NaN coordinates at every distance.
//
// Rays are computed in single precision through the float overloads of the projection models,
// with the intrinsic's values rounded to float.
//
// Errors: a distance image whose size differs from the intrinsic's image size throws
// std::invalid_argument ("Matrix size does not match.").

#include "calib/export.h"
#include "calib/intrinsic.h"
#include "framework/matrix.h"

#include <cstdint>

namespace zb {
namespace calib {

// Builds the rays of every pixel for this call; for a stream of frames keep the rays with the
// overload below.
ZB_CALIB_API zb::types::Matrix<zb::types::Point3d<float>, 1>
calcPointcloud(const zb::types::Matrix<uint16_t, 1>& distance, const Intrinsic& intrinsic);

// Uses the caller's ray matrix, which it replaces with fresh rays of the intrinsic when its rows
// or columns differ from the intrinsic's image size (other copies keep the old buffer). A matrix of
// the right size is used as it is, whatever intrinsic it was made for: keep one per intrinsic.
// With fitting rays a frame costs one multiplication per pixel and no reprojection.
ZB_CALIB_API zb::types::Matrix<zb::types::Point3d<float>, 1>
calcPointcloud(const zb::types::Matrix<uint16_t, 1>& distance, const Intrinsic& intrinsic,
               zb::types::Matrix<zb::types::Point3d<float>, 1>& rays);

}  // namespace calib
}  // namespace zb
