#pragma once
#include "platform/core/mat.h"
#include "platform/core/export.h"

namespace zb::math {

// Rotation vector (axis times angle, radians) to rotation matrix, and back. Available for
// T = double.
//
// Both directions are accurate to a few units in the last place over the whole range of angles:
// each matrix entry relative to its own size (so the second-order entries of a rotation of 1e-12
// survive), and the vector relative to its length, from the zero rotation to the half turn. The
// vector that the matrix form gives has its angle in [0, pi]; at the half turn v and -v are the
// same rotation and either may come back.
//
// A matrix that is not a rotation to within 1e-10 (columns not orthonormal) gives the vector of
// the rotation nearest to it; a matrix with an entry that is not finite gives a NaN vector.
template <typename T>
types::Mat<T, 3, 3> rodrigues(const types::Mat<T, 3, 1>& vector);
template <typename T>
types::Mat<T, 3, 1> rodrigues(const types::Mat<T, 3, 3>& matrix);

extern template ZB_CORE_API types::Mat<double, 3, 3> rodrigues<double>(const types::Mat<double, 3, 1>&);
extern template ZB_CORE_API types::Mat<double, 3, 1> rodrigues<double>(const types::Mat<double, 3, 3>&);

}  // namespace zb::math
