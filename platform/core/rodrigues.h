#pragma once
#include "framework/mat.h"
#include "platform/core/export.h"

namespace zb::math {

// Rotation vector (axis times angle, radians) to rotation matrix, and back; the angle of the
// vector that the matrix form gives lies in [0, pi]. Available for T = double.
template <typename T>
types::Mat<T, 3, 3> rodrigues(const types::Mat<T, 3, 1>& vector);
template <typename T>
types::Mat<T, 3, 1> rodrigues(const types::Mat<T, 3, 3>& matrix);

extern template ZB_CORE_API types::Mat<double, 3, 3> rodrigues<double>(const types::Mat<double, 3, 1>&);
extern template ZB_CORE_API types::Mat<double, 3, 1> rodrigues<double>(const types::Mat<double, 3, 3>&);

}  // namespace zb::math
