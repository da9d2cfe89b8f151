#pragma once
// A colour image that views every second pixel of its buffer, which no kit operation makes.
#include <cstddef>

#include "framework/element_types.h"
#include "framework/matrix.h"

namespace zb {
template <>
struct TestAccess<types::Matrix<uint8, 3>> {
    static types::Matrix<uint8, 3> everySecondColumn(std::size_t rows, std::size_t cols)
    {
        types::Matrix<uint8, 3> m;
        m.m_rows = rows;
        m.m_cols = cols;
        m.m_strideY = 2 * cols * 3;
        m.m_strideX = 2 * 3;
        m.m_offset = 0;
        m.m_continuous = false;
        m.m_buffer = types::Matrix<uint8, 3>::BufferType(rows * cols * 2 * 3);
        return m;
    }
};
}  // namespace zb
