#pragma once

// Checks for the element-wise walks of the calibration library. A matrix's own checks guard where
// a row starts, not where it ends, so a walk over a row of a matrix whose buffer is shorter than
// its header claims would read past the buffer; these refuse such a matrix before the walk.

#include "framework/matrix.h"

#include <cstddef>
#include <limits>
#include <stdexcept>

namespace zb {
namespace calib {
namespace detail {

// Throws std::out_of_range ("Index exceeds Matrix dimensions.") unless every element of every row
// lies inside the buffer.
template <typename T, int C>
void requireInside(const zb::types::Matrix<T, C>& m)
{
    if (m.rows() == 0 || m.cols() == 0) {
        return;
    }
    if (m.continuous()) {
        // Walked as one run of rows·cols elements from the offset.
        if (m.rows() > std::numeric_limits<std::size_t>::max() / m.cols()) {
            throw std::out_of_range("Index exceeds Matrix dimensions.");
        }
        m.rowSpan(0, m.rows() * m.cols());
        return;
    }
    for (std::size_t r = 0; r < m.rows(); ++r) {
        m.rowSpan(r, m.cols());
    }
}

}  // namespace detail
}  // namespace calib
}  // namespace zb
