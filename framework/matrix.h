#pragma once
// The image and array type of the kit: a small header over a shared, pooled element buffer.
//
// Layout: channel k of element (r, c) is value number offset + r·strideY + c·strideX + k of the
// buffer, strides counted in values of T. Every matrix made here has strideY = cols·C,
// strideX = C, offset 0 and is continuous (all values back to back from the offset on), but the
// operations honour the fields as they stand, so a matrix that is not continuous is walked row by
// row.
//
// Copies are shallow: they share the buffer, whose memory goes back to the pool when the last copy
// is gone; clone() makes an independent copy. A matrix has no lock: copies may be made and dropped
// on any thread, but writing values that another thread reads is the callers' matter.
//
// The index checks guard the buffer, not the sizes: a row or element that lies inside the buffer
// passes even when r >= rows or c >= cols, so callers keep their indices inside the sizes.

#include "framework/buffer.h"
#include "framework/default_pool_allocator.h"
#include "framework/element_types.h"
#include "framework/point.h"

#include <opencv2/core/mat.hpp>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace zb {

template <typename T>
struct TestAccess;

namespace types {

template <typename T, int C>
class Matrix;

inline Matrix<Point3d<float>, 1> mul(const Matrix<Point3d<float>, 1>& points, const Matrix<uint16, 1>& factors);

namespace detail {

// A matrix with the fresh layout whose values are whatever its pool block holds (a reused block
// keeps what its last owner wrote). For the kit's own passes that write every value before
// anything reads one, so that a whole-image output is not cleared only to be overwritten; the
// constructors and create() keep giving filled matrices.
template <typename T, int C>
Matrix<T, C> uninitialisedMatrix(std::size_t rows, std::size_t cols);

template <typename T>
struct IsMatrixElement : std::false_type {
};
template <>
struct IsMatrixElement<int8> : std::true_type {
};
template <>
struct IsMatrixElement<uint8> : std::true_type {
};
template <>
struct IsMatrixElement<int16> : std::true_type {
};
template <>
struct IsMatrixElement<uint16> : std::true_type {
};
template <>
struct IsMatrixElement<int32> : std::true_type {
};
template <>
struct IsMatrixElement<float> : std::true_type {
};
template <>
struct IsMatrixElement<double> : std::true_type {
};
template <>
struct IsMatrixElement<Point2d<float>> : std::true_type {
};
template <>
struct IsMatrixElement<Point2d<double>> : std::true_type {
};
template <>
struct IsMatrixElement<Point3d<float>> : std::true_type {
};
template <>
struct IsMatrixElement<Point3d<double>> : std::true_type {
};

// OpenCV depth of an element type; -1 where OpenCV has none.
template <typename T>
struct CvDepth : std::integral_constant<int, -1> {
};
template <>
struct CvDepth<int8> : std::integral_constant<int, CV_8S> {
};
template <>
struct CvDepth<uint8> : std::integral_constant<int, CV_8U> {
};
template <>
struct CvDepth<int16> : std::integral_constant<int, CV_16S> {
};
template <>
struct CvDepth<uint16> : std::integral_constant<int, CV_16U> {
};
template <>
struct CvDepth<int32> : std::integral_constant<int, CV_32S> {
};
template <>
struct CvDepth<float> : std::integral_constant<int, CV_32F> {
};
template <>
struct CvDepth<double> : std::integral_constant<int, CV_64F> {
};

constexpr const char* kIndexError = "Index exceeds Matrix dimensions.";

}  // namespace detail

template <typename T, int C>
class Matrix {
    static_assert(detail::IsMatrixElement<T>::value,
                  "zb::types::Matrix elements are int8, uint8, int16, uint16, int32, float, double, "
                  "Point2d<float>, Point2d<double>, Point3d<float> or Point3d<double>");
    static_assert(C > 0, "zb::types::Matrix needs at least one channel");

public:
    using value_type = T;
    using BufferType = Buffer<T, DefaultPoolAllocator<T>>;
    static constexpr int channels = C;

    // 0 × 0, both strides 0; its empty buffer still takes a block of size 0 from the pool.
    Matrix() : m_rows(0), m_cols(0), m_strideY(0), m_strideX(0), m_offset(0), m_continuous(true), m_buffer(0) {}

    // rows × cols elements whose every channel is value.
    Matrix(std::size_t rows, std::size_t cols, T value = T()) : Matrix(rows, cols, Uninitialised())
    {
        // A fresh matrix is continuous, so one pass fills it.
        std::fill_n(m_buffer.data(), m_buffer.size(), value);
    }

    Matrix(const Matrix&) = default;
    Matrix& operator=(const Matrix&) = default;

    // Takes over the buffer. The source is left as an empty 0 × 0 matrix without a buffer, so
    // that nothing can walk its old sizes over memory it no longer holds.
    Matrix(Matrix&& other) noexcept
        : m_rows(other.m_rows), m_cols(other.m_cols), m_strideY(other.m_strideY), m_strideX(other.m_strideX),
          m_offset(other.m_offset), m_continuous(other.m_continuous), m_buffer(std::move(other.m_buffer))
    {
        other.clearHeader();
    }

    Matrix& operator=(Matrix&& other) noexcept
    {
        Matrix taken(std::move(other));
        swap(taken);
        return *this;
    }

    ~Matrix() = default;

    std::size_t rows() const noexcept { return m_rows; }
    std::size_t cols() const noexcept { return m_cols; }
    std::size_t strideY() const noexcept { return m_strideY; }
    std::size_t strideX() const noexcept { return m_strideX; }
    std::size_t offset() const noexcept { return m_offset; }
    bool continuous() const noexcept { return m_continuous; }
    const BufferType& buffer() const noexcept { return m_buffer; }

    // Channel 0 of element (r, 0). Throws std::out_of_range when the row would start beyond the
    // buffer; a start right at its end passes, so that rows of 0 columns can be taken.
    T* row(std::size_t r) { return m_buffer.data() + rowStart(r); }
    const T* row(std::size_t r) const { return m_buffer.data() + rowStart(r); }

    // Channel 0 of element (r, c), its other channels following it. Throws std::out_of_range
    // unless all C channels lie inside the buffer.
    T& operator()(std::size_t r, std::size_t c) { return m_buffer.data()[elementIndex(r, c)]; }
    const T& operator()(std::size_t r, std::size_t c) const { return m_buffer.data()[elementIndex(r, c)]; }

    // Gives the matrix rows × cols zeros, unless it has that size already, in which case nothing
    // changes. Other copies keep the old buffer and values.
    void create(std::size_t rows, std::size_t cols)
    {
        if (rows == m_rows && cols == m_cols) {
            return;
        }
        Matrix fresh(rows, cols, T());
        swap(fresh);
    }

    void swap(Matrix& other) noexcept
    {
        std::swap(m_rows, other.m_rows);
        std::swap(m_cols, other.m_cols);
        std::swap(m_strideY, other.m_strideY);
        std::swap(m_strideX, other.m_strideX);
        std::swap(m_offset, other.m_offset);
        std::swap(m_continuous, other.m_continuous);
        m_buffer.swap(other.m_buffer);
    }

    // An independent copy with the fresh layout.
    Matrix clone() const
    {
        // Every value of the result is written below, so it need not be zeroed first.
        Matrix result(m_rows, m_cols, Uninitialised());
        if (m_continuous) {
            const std::size_t count = m_rows * m_cols * C;
            if (count != 0) {
                std::copy_n(rowSpan(0, m_rows * m_cols), count, result.m_buffer.data());
            }
            return result;
        }
        for (std::size_t r = 0; r < m_rows; ++r) {
            const T* src = rowSpan(r, m_cols);
            T* dst = result.row(r);
            for (std::size_t c = 0; c < m_cols; ++c, src += m_strideX, dst += result.m_strideX) {
                std::copy_n(src, C, dst);
            }
        }
        return result;
    }

    // Every element whose mask byte is not 0 takes value in all its channels. Throws
    // std::out_of_range, before changing anything, when the mask's size differs.
    void setTo(const T& value, Matrix<uint8, 1> mask)
    {
        if (mask.rows() != m_rows || mask.cols() != m_cols) {
            throw std::out_of_range("Mask size must match matrix size.");
        }
        for (std::size_t r = 0; r < m_rows; ++r) {
            T* dst = const_cast<T*>(rowSpan(r, m_cols));
            const uint8* m = mask.rowSpan(r, m_cols);
            for (std::size_t c = 0; c < m_cols; ++c, dst += m_strideX, m += mask.strideX()) {
                if (*m != 0) {
                    std::fill_n(dst, C, value);
                }
            }
        }
    }

    // The row check, and beyond it that `count` elements from the row's start lie wholly inside
    // the buffer, so that a walk along the row never leaves it whatever the header says.
    const T* rowSpan(std::size_t r, std::size_t count) const
    {
        const std::size_t start = rowStart(r);
        if (count != 0) {
            const std::size_t room = m_buffer.size() - start;
            if (room < static_cast<std::size_t>(C) ||
                (count - 1 != 0 && (m_strideX == 0 ? false : (count - 1) > (room - C) / m_strideX))) {
                throw std::out_of_range(detail::kIndexError);
            }
        }
        return m_buffer.data() + start;
    }

private:
    template <typename U>
    friend struct zb::TestAccess;
    friend Matrix<Point3d<float>, 1> mul(const Matrix<Point3d<float>, 1>&, const Matrix<uint16, 1>&);
    template <typename U, int D>
    friend Matrix<U, D> detail::uninitialisedMatrix(std::size_t, std::size_t);

    struct Uninitialised {};

    // The fresh layout over a buffer whose values the caller writes.
    Matrix(std::size_t rows, std::size_t cols, Uninitialised)
        : m_rows(rows), m_cols(cols), m_strideY(rowValues(cols)), m_strideX(C), m_offset(0), m_continuous(true),
          m_buffer(valueCount(rows, cols))
    {
    }

    // Sizes whose value count does not fit a size_t are refused like any other request too large
    // to serve, instead of wrapping round to a small buffer.
    static std::size_t rowValues(std::size_t cols)
    {
        if (cols > std::numeric_limits<std::size_t>::max() / C) {
            throw std::bad_array_new_length();
        }
        return cols * C;
    }

    static std::size_t valueCount(std::size_t rows, std::size_t cols)
    {
        const std::size_t perRow = rowValues(cols);
        if (rows != 0 && perRow > std::numeric_limits<std::size_t>::max() / rows) {
            throw std::bad_array_new_length();
        }
        return rows * perRow;
    }

    // base + k·stride, or the error when it would lie beyond `limit` (checked without wrapping,
    // so an index however large cannot come round to a place inside the buffer).
    static std::size_t step(std::size_t base, std::size_t k, std::size_t stride, std::size_t limit)
    {
        if (base > limit || (stride != 0 && k > (limit - base) / stride)) {
            throw std::out_of_range(detail::kIndexError);
        }
        return base + k * stride;
    }

    std::size_t rowStart(std::size_t r) const { return step(m_offset, r, m_strideY, m_buffer.size()); }

    std::size_t elementIndex(std::size_t r, std::size_t c) const
    {
        const std::size_t index = step(rowStart(r), c, m_strideX, m_buffer.size());
        if (m_buffer.size() - index < static_cast<std::size_t>(C)) {
            throw std::out_of_range(detail::kIndexError);
        }
        return index;
    }

    void clearHeader() noexcept
    {
        m_rows = 0;
        m_cols = 0;
        m_strideY = 0;
        m_strideX = 0;
        m_offset = 0;
        m_continuous = true;
    }

    std::size_t m_rows;
    std::size_t m_cols;
    std::size_t m_strideY;
    std::size_t m_strideX;
    std::size_t m_offset;
    bool m_continuous;
    BufferType m_buffer;
};

namespace detail {

template <typename T, int C>
Matrix<T, C> uninitialisedMatrix(std::size_t rows, std::size_t cols)
{
    return Matrix<T, C>(rows, cols, typename Matrix<T, C>::Uninitialised());
}

}  // namespace detail

// An OpenCV image over the matrix's values (writing through it writes the matrix), or a deep
// OpenCV copy when clone is true. The view does not own the values: the matrix, or a copy of it,
// must outlive it.
template <typename T, int C>
cv::Mat toCvMat(const Matrix<T, C>& m, bool clone = false)
{
    static_assert(detail::CvDepth<T>::value >= 0,
                  "toCvMat views matrices of int8, uint8, int16, uint16, int32, float or double only");
    static_assert(C <= CV_CN_MAX, "OpenCV images have at most CV_CN_MAX channels");
    if (m.strideX() != static_cast<std::size_t>(C)) {
        throw std::runtime_error("Stride x must be equal to the number of channels. Clone matrix first.");
    }
    if (m.offset() > m.buffer().size()) {
        throw std::out_of_range(detail::kIndexError);
    }
    if (m.rows() != 0) {
        m.rowSpan(m.rows() - 1, m.cols());  // OpenCV must not be handed rows beyond the buffer
    }
    cv::Mat view(static_cast<int>(m.rows()), static_cast<int>(m.cols()), CV_MAKETYPE(detail::CvDepth<T>::value, C),
                 m.buffer().data() + m.offset(), m.strideY() * sizeof(T));
    return clone ? view.clone() : view;
}

// Element-wise product of points and factors, in single precision. Throws std::invalid_argument
// when the sizes differ.
inline Matrix<Point3d<float>, 1> mul(const Matrix<Point3d<float>, 1>& points, const Matrix<uint16, 1>& factors)
{
    if (points.rows() != factors.rows() || points.cols() != factors.cols()) {
        throw std::invalid_argument("Matrix size does not match.");
    }
    // Every element of the result is written below.
    Matrix<Point3d<float>, 1> result(points.rows(), points.cols(), Matrix<Point3d<float>, 1>::Uninitialised());

    auto walk = [&](std::size_t r, std::size_t count) {
        const Point3d<float>* p = points.rowSpan(r, count);
        const uint16* f = factors.rowSpan(r, count);
        Point3d<float>* out = result.row(r);
        for (std::size_t c = 0; c < count; ++c, p += points.strideX(), f += factors.strideX(), ++out) {
            const float factor = static_cast<float>(*f);
            *out = Point3d<float>{p->x * factor, p->y * factor, p->z * factor};
        }
    };
    if (points.continuous() && factors.continuous()) {
        walk(0, points.rows() * points.cols());
    } else {
        for (std::size_t r = 0; r < points.rows(); ++r) {
            walk(r, points.cols());
        }
    }
    return result;
}

}  // namespace types
}  // namespace zb
