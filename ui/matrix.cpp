#include "ui/matrix.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace zb::ui {

Matrix::Matrix(types::Matrix<uint8, 1> m, QObject* parent)
    : QObject(parent), m_rows(static_cast<qint32>(m.rows())), m_cols(static_cast<qint32>(m.cols())), m_channels(1),
      m_type(UInt8)
{
    copyPixels(m);
}

Matrix::Matrix(types::Matrix<uint8, 3> m, QObject* parent)
    : QObject(parent), m_rows(static_cast<qint32>(m.rows())), m_cols(static_cast<qint32>(m.cols())), m_channels(3),
      m_type(UInt8)
{
    copyPixels(m);
}

template <int C>
void Matrix::copyPixels(const types::Matrix<uint8, C>& m)
{
    if (m.offset() > m.buffer().size())
        throw std::out_of_range("Index exceeds Matrix dimensions.");
    const std::size_t rows = m.rows();
    const std::size_t rowBytes = m.cols() * C;
    if (rows == 0 || rowBytes == 0)
        return;
    if (rowBytes > static_cast<std::size_t>(std::numeric_limits<int>::max()) / rows) {
        throw std::length_error("frame too large to display");
    }
    // The painter reads rows × cols × C bytes, so every one of them is checked to lie in the buffer
    // (operator() throws for the row's last pixel otherwise), and a matrix whose rows or pixels are
    // spaced out is gathered into the dense layout instead of being shown sheared.
    QByteArray bytes(static_cast<int>(rows * rowBytes), Qt::Uninitialized);
    char* dst = bytes.data();
    for (std::size_t r = 0; r < rows; ++r, dst += rowBytes) {
        (void)m(r, m.cols() - 1);
        const uint8* src = m.row(r);
        if (m.strideX() == static_cast<std::size_t>(C)) {
            std::memcpy(dst, src, rowBytes);
        } else {
            for (std::size_t c = 0; c < m.cols(); ++c)
                std::memcpy(dst + c * C, src + c * m.strideX(), C);
        }
    }
    m_data = bytes;
}

}  // namespace zb::ui
