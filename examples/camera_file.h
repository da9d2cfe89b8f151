#pragma once
// A host's reading of a camera calibration file: the kit's reader, with the file's name (and,
// where it can be told, the element) put before the kit's error text, and a check that the
// camera can work at all, before a program opens any window with it.
#include <string>

#include "calib/camera.h"

namespace examples {

// The camera of the camera file at `path`. Throws std::runtime_error with one line that begins
// with the path: a missing file or a folder, the kit's reading error, or what makes the camera
// unusable (focal lengths that are 0 or not finite, an empty image, a model that gives no
// viewing ray for the image's centre).
zb::calib::Camera readCameraFile(const std::string& path);

}  // namespace examples
