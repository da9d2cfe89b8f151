#pragma once

// Where a second camera sees the point of a pixel.
//
// convert takes a pixel of the destination camera and a distance along that pixel's ray, finds
// the 3-D point (destination camera frame → world → source camera frame) and returns the pixel of
// the source camera at which the point is seen. Applied to every destination pixel it tells, for
// each, where to sample the source image.
//
// Frames and units: pixels x to the right, y down; distances and translations in millimetres;
// an extrinsic maps a world point p to R·p + t, and the world point of a camera point q is
// Rᵀ·(q − t), the rotation being taken as orthonormal. No rounding to whole pixels.
//
// Precision: the float overload computes in float throughout, each camera value rounded to float
// where it is used and the float overloads of the projection models; the double overload computes
// in double. Nothing is reported: a ray or point the models cannot map gives NaN coordinates, a
// zero focal length infinite or NaN ones. For two cameras with the same centre the result does not
// depend on the (positive) distance.
//
// A converter may be used by several threads at once as long as none of them sets its cameras.

#include "calib/camera.h"
#include "calib/export.h"
#include "framework/point.h"

namespace zb {
namespace calib {

class ZB_CALIB_API CameraModelConverter {
public:
    CameraModelConverter();
    CameraModelConverter(Camera source, Camera destination);
    CameraModelConverter(const CameraModelConverter& other);
    CameraModelConverter& operator=(const CameraModelConverter& other);
    virtual ~CameraModelConverter();

    // The camera whose pixels convert returns.
    Camera& source();
    const Camera& source() const;
    void setSource(Camera camera);

    // The camera whose pixels convert takes.
    Camera& destination();
    const Camera& destination() const;
    void setDestination(Camera camera);

    zb::types::Point2d<float> convert(const zb::types::Point2d<float>& pixel, float distance);
    zb::types::Point2d<double> convert(const zb::types::Point2d<double>& pixel, double distance);

private:
    Camera m_source;
    Camera m_destination;
};

}  // namespace calib
}  // namespace zb
