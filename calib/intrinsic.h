#pragma once

#include <cstddef>
#include <string>

#include "calib/export.h"
#include "calib/projection_model.h"
#include "calib/projection_model_type.h"

namespace zb {
namespace calib {

// The intrinsic calibration of one camera: its projection model, its image size, the affine map
// between normalised image points (u, v) and pixels (x, y), and the largest angle from the
// optical axis that the image covers.
//
// Pixels: x = cx + fx·u + skew·v, y = cy + fy·v; column j and row i of an image sit at (j, i), so
// the centre of a w-pixel-wide image is x = (w − 1)/2. Angles are in radians.
//
// A plain value: no invariant ties the fields together, the setters store what they are given,
// and nothing recomputes the focal lengths when the size or the model changes. Only the
// constructor calls setHFov and setVFov on its own. Nothing throws except the file operations.
class ZB_CALIB_API Intrinsic {
public:
    static constexpr double kPi = 3.141592653589793;

    // The model constructed from type, the two sizes, skew 0, then setHFov(hFov) and
    // setVFov(vFov): by default an Equiangular 1024 by 1024 camera with 180-degree fields of view.
    Intrinsic(ProjectionModelType type = ProjectionModelType::Equiangular, std::size_t imageWidth = 1024,
              std::size_t imageHeight = 1024, double hFov = kPi, double vFov = kPi);
    Intrinsic(const Intrinsic& other);
    // Leaves the source with an Equiangular model (k = 1) and every number 0.
    Intrinsic(Intrinsic&& other);
    Intrinsic& operator=(Intrinsic other);
    virtual ~Intrinsic();

    const ProjectionModel& projectionModel() const;
    ProjectionModel& projectionModel();
    void setProjectionModel(const ProjectionModel& projectionModel);

    std::size_t imageWidth() const;
    void setImageWidth(std::size_t imageWidth);
    std::size_t imageHeight() const;
    void setImageHeight(std::size_t imageHeight);

    double fx() const;
    void setFx(double fx);
    double fy() const;
    void setFy(double fy);
    double cx() const;
    void setCx(double cx);
    double cy() const;
    void setCy(double cy);
    double skew() const;
    void setSkew(double skew);
    double thetaMax() const;
    void setThetaMax(double thetaMax);

    // Centres cx and picks fx so that the directions at ±hFov/2 along the x axis land on the
    // first and the last column; thetaMax = hFov/2. A width of 0 is taken as the unsigned
    // difference 0 − 1, as the size type gives it.
    void setHFov(double hFov);
    // The same for cy and fy along the y axis; thetaMax is left alone.
    void setVFov(double vFov);

    // Intrinsic calibration files; see calibration_file.cpp for the format and its failures.
    static Intrinsic readFromFile(const std::string& path);
    void saveToFile(const std::string& path) const;

private:
    ProjectionModel m_projectionModel;
    std::size_t m_imageWidth;
    std::size_t m_imageHeight;
    double m_fx;
    double m_fy;
    double m_cx;
    double m_cy;
    double m_skew;
    double m_thetaMax;
};

// Models, sizes, then fx, fy, cx, cy, skew and thetaMax compared exactly: a NaN anywhere makes
// two intrinsics unequal.
ZB_CALIB_API bool operator==(const Intrinsic& a, const Intrinsic& b);
ZB_CALIB_API bool operator!=(const Intrinsic& a, const Intrinsic& b);

}  // namespace calib
}  // namespace zb
