#pragma once

#include <string>

#include "calib/export.h"
#include "calib/extrinsic.h"
#include "calib/intrinsic.h"

namespace zb {
namespace calib {

// A complete camera model: intrinsic calibration and pose. It is what camera calibration files
// hold and the payload that carries a calibration between libraries ("zb::calib::Camera").
class ZB_CALIB_API Camera {
public:
    // The default intrinsic and the default extrinsic.
    Camera();
    Camera(const Camera& other);
    // Moves the intrinsic (the source keeps an Equiangular model and zeros) and copies the
    // extrinsic (the source keeps it).
    Camera(Camera&& other);
    Camera& operator=(Camera other);
    virtual ~Camera();

    const Intrinsic& intrinsic() const;
    Intrinsic& intrinsic();
    void setIntrinsic(Intrinsic intrinsic);

    const Extrinsic& extrinsic() const;
    Extrinsic& extrinsic();
    void setExtrinsic(Extrinsic extrinsic);

    // Camera calibration files; see calibration_file.cpp for the format and its failures. A read
    // that fails leaves no half-read camera behind.
    static Camera readFromFile(const std::string& path);
    void saveToFile(const std::string& path) const;

private:
    Intrinsic m_intrinsic;
    Extrinsic m_extrinsic;
};

ZB_CALIB_API bool operator==(const Camera& a, const Camera& b);
ZB_CALIB_API bool operator!=(const Camera& a, const Camera& b);

}  // namespace calib
}  // namespace zb
