#pragma once

#include <string>

#include "calib/export.h"
#include "framework/mat.h"

namespace zb {
namespace calib {

// The pose of a camera: the rigid transform from world coordinates into the camera frame,
// p_cam = R·p_world + t, lengths in millimetres.
//
// Nothing keeps R orthonormal: the setters store any matrix and every operation uses R as stored.
// The centre c() goes through the general inverse of R rather than its transpose, so that a
// non-orthonormal R still gives the exact fixed point of the affine map (and a singular R gives
// the zero vector). None of the operations throws, except the file operations.
class ZB_CALIB_API Extrinsic {
public:
    // R = identity, t = 0.
    Extrinsic();
    Extrinsic(const Extrinsic& other);
    // Copies: a moved-from extrinsic keeps its values.
    Extrinsic(Extrinsic&& other);
    Extrinsic& operator=(Extrinsic other);
    virtual ~Extrinsic();

    types::Mat<double, 3, 3> rotMat() const;
    void setRotMat(const types::Mat<double, 3, 3>& rotMat);

    types::Mat<double, 3, 1> t() const;
    void setT(const types::Mat<double, 3, 1>& t);

    // [R t; 0 0 0 1].
    types::Mat<double, 4, 4> H() const;
    // Takes R and t from their blocks; the last row is ignored.
    void setH(const types::Mat<double, 4, 4>& H);

    // Camera centre in world coordinates, -R⁻¹·t.
    types::Mat<double, 3, 1> c() const;
    // t = -R·c, so that the centre becomes c with the present R.
    void setC(const types::Mat<double, 3, 1>& c);

    // Rotation vector of R (axis times angle, radians).
    types::Mat<double, 3, 1> rodrigues() const;
    // R from a rotation vector; t unchanged.
    void setRodrigues(const types::Mat<double, 3, 1>& rotationVector);

    // Extrinsic calibration files; see calibration_file.cpp for the format and its failures.
    static Extrinsic readFromFile(const std::string& path);
    void saveToFile(const std::string& path) const;

private:
    types::Mat<double, 3, 3> m_rotMat;
    types::Mat<double, 3, 1> m_t;
};

// Exact comparison of every entry of H(); a NaN entry makes two extrinsics unequal.
ZB_CALIB_API bool operator==(const Extrinsic& a, const Extrinsic& b);
ZB_CALIB_API bool operator!=(const Extrinsic& a, const Extrinsic& b);

}  // namespace calib
}  // namespace zb
