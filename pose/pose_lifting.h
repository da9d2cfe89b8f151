#pragma once
// The steps that give the joints of a 2-D pose a 3-D position from a distance image.
//
// Distances are millimetres along the pixel's ray from the camera centre (not depth along the
// optical axis), 0 meaning no measurement. Points are camera coordinates in millimetres, computed
// in single precision with every camera parameter rounded to float first, so that they match the
// kit's point clouds bit for bit.
//
// NaN coordinates (rays of pixels the lens model cannot reach) are left out of every median, so one
// such joint cannot drag or blank out the estimate of the whole person.
#include <vector>

#include "calib/intrinsic.h"
#include "framework/element_types.h"
#include "framework/matrix.h"
#include "framework/point.h"
#include "platform/types/pose.h"
#include "pose/export.h"

namespace zb::pose {

// Median of the non-zero distances of the 3×3 block around the pixel, clipped to the image;
// an even count gives the floor of the mean of the two middle values. 0 when the block lies
// outside the image, and 0 after printing "Error finding 3D position of point { x, y }" when the
// block holds no distance. Throws what zb::types::toCvMat throws for an image it cannot view.
ZB_POSE_API uint16 lookupDistance(const types::Matrix<uint16, 1>& image, const types::Point2d<int>& pixel);

// The point at distance d along the ray of pixel (u, v).
ZB_POSE_API types::Point3d<float> pixelToPoint(float u, float v, const calib::Intrinsic& intrinsic, float d);

// Median of the values that are not NaN (NaN when all are); an even count gives the mean of the
// two middle values. Throws std::logic_error "value vector is empty" for no values at all.
ZB_POSE_API float median(std::vector<float> values);

// Each axis's median over the joints that have a position; three NaNs when none has one.
ZB_POSE_API types::Point3d<float> medianPosition(const types::Pose& pose);

// Replaces the joint's position by the point of the 4×4 block of pixels from two before to one
// after the joint's pixel (in rows and columns) that lies nearest to m, or removes the position
// when no point lies within 1000 mm of m. The joint must have a pixel. Throws
// std::out_of_range "Index exceeds Matrix dimensions." for an element outside the image's buffer.
ZB_POSE_API void refineJointPosition(types::Pose::Joint& joint, const types::Matrix<uint16, 1>& image,
                                     const calib::Intrinsic& intrinsic, const types::Point3d<float>& m);

}  // namespace zb::pose
