#pragma once

// Look-up tables between two cameras.
//
// makeLut maps every pixel position of `from` in `pixels` to the pixel position in `to` at which
// `to` sees the point at distance 1 along the pixel's ray, in double precision. For two cameras
// with the same centre (a camera and its rectified counterpart, for instance) the position does
// not depend on the distance, so the table holds for every distance; between cameras with
// different centres it is the table for points 1 mm away.
//
// The result has the rows and columns of `pixels` and the fresh, continuous layout. Nothing is
// reported for pixels the models cannot map (NaN positions). A row of `pixels` outside its buffer
// throws std::out_of_range ("Index exceeds Matrix dimensions.").
//
// Tables are meant for cv::remap and the like: convert to float positions and keep them in a
// LutCache (calib/lut_cache.h) to build each table once.

#include "calib/camera.h"
#include "calib/export.h"
#include "framework/matrix.h"

namespace zb {
namespace calib {

ZB_CALIB_API zb::types::Matrix<zb::types::Point2d<double>, 1>
makeLut(const zb::types::Matrix<zb::types::Point2d<double>, 1>& pixels, const Camera& from, const Camera& to);

}  // namespace calib
}  // namespace zb
