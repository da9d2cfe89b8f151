/*
 * Pins down the memory layout of Matrix and how its operations behave on it, from index checks and
 * buffer sharing to OpenCV views and reuse of pooled blocks. Plain layouts come from the
 * constructors; strided goes through TestAccess to build gapped, offset or broken ones, whose
 * values equal their buffer positions, so expected lists read as positions. values shows the whole
 * buffer, gaps included, and thrown turns an exception into text that checks type and message
 * together. Tests that follow a block's address share the process-wide pool, so they purge it
 * first and use block sizes of their own.
 */
#include "framework/matrix.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <cstddef>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zb {

// Builds the strided and offset layouts that no library operation makes.
template <typename T, int C>
struct TestAccess<types::Matrix<T, C>> {
    using M = types::Matrix<T, C>;

    // A matrix of the given layout, flagged not continuous, over a fresh buffer of bufferValues
    // values, value number i holding T(i).
    static M make(std::size_t rows, std::size_t cols, std::size_t strideY, std::size_t strideX, std::size_t offset,
                  std::size_t bufferValues)
    {
        // Fields are set directly and nothing is checked, so layouts that do not fit their buffer
        // can be made too. Strides and offset count values of T, not bytes: channel k of element
        // (r, c) lies at offset + r * strideY + c * strideX + k.
        M m;
        m.m_rows = rows;
        m.m_cols = cols;
        m.m_strideY = strideY;
        m.m_strideX = strideX;
        m.m_offset = offset;
        // Stays false even for a dense layout, so that operations must go by the strides and the
        // offset.
        m.m_continuous = false;
        m.m_buffer = typename M::BufferType(bufferValues);
        for (std::size_t i = 0; i < bufferValues; ++i) {
            m.m_buffer.data()[i] = T(i);
        }
        return m;
    }
};

}  // namespace zb

namespace {

using zb::uint16;
using zb::uint8;
using zb::types::Matrix;
using zb::types::Point3d;
using P3f = Point3d<float>;

template <typename M>
M strided(std::size_t rows, std::size_t cols, std::size_t strideY, std::size_t strideX, std::size_t offset,
          std::size_t bufferValues)
{
    return zb::TestAccess<M>::make(rows, cols, strideY, strideX, offset, bufferValues);
}

// "<type>: <message>" of what f throws, or "no exception".
template <typename F>
std::string thrown(F&& f)
{
    // A std::bad_alloc matches none of these handlers and passes through, so refused sizes are
    // checked with EXPECT_THROW instead.
    try {
        f();
    } catch (const std::out_of_range& e) {
        return std::string("out_of_range: ") + e.what();
    } catch (const std::invalid_argument& e) {
        return std::string("invalid_argument: ") + e.what();
    } catch (const std::runtime_error& e) {
        return std::string("runtime_error: ") + e.what();
    }
    return "no exception";
}

const std::string kIndex = "out_of_range: Index exceeds Matrix dimensions.";
const std::string kStrideX = "runtime_error: Stride x must be equal to the number of channels. Clone matrix first.";

// Copies the buffer in storage order, with gaps and the values before the offset, so a test also
// sees writes where none belong.
template <typename M>
std::vector<typename M::value_type> values(const M& m)
{
    return std::vector<typename M::value_type>(m.buffer().data(), m.buffer().data() + m.buffer().size());
}

// Exact comparison, and false for NaN. Argument-dependent lookup from inside gtest does not reach
// this namespace, so points are compared within EXPECT_TRUE.
bool operator==(const P3f& a, const P3f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

TEST(MatrixTest, LayoutOfMadeMatrices)
{
    const Matrix<uint8, 3> colour(2, 4, 7);
    EXPECT_EQ(colour.rows(), 2u);
    EXPECT_EQ(colour.cols(), 4u);
    // 4 columns of 3 channels each.
    EXPECT_EQ(colour.strideY(), 12u);
    EXPECT_EQ(colour.strideX(), 3u);
    EXPECT_EQ(colour.offset(), 0u);
    EXPECT_TRUE(colour.continuous());
    EXPECT_EQ(values(colour), std::vector<uint8>(24, 7));

    // A struct element counts as one value: the row stride is 3 and the buffer holds 6 values, not
    // 18.
    const Matrix<P3f, 1> points(2, 3, P3f{1, 2, 3});
    EXPECT_EQ(points.strideY(), 3u);
    EXPECT_EQ(points.strideX(), 1u);
    ASSERT_EQ(points.buffer().size(), 6u);
    for (const P3f& p : values(points)) {
        EXPECT_TRUE(p == (P3f{1, 2, 3}));
    }

    const Matrix<uint16, 1> zeros(2, 2);
    EXPECT_EQ(values(zeros), std::vector<uint16>(4, 0));

    const Matrix<float, 1> empty;
    EXPECT_EQ(empty.rows(), 0u);
    EXPECT_EQ(empty.cols(), 0u);
    EXPECT_EQ(empty.strideY(), 0u);
    EXPECT_EQ(empty.strideX(), 0u);
    EXPECT_EQ(empty.offset(), 0u);
    EXPECT_TRUE(empty.continuous());
    EXPECT_EQ(empty.buffer().size(), 0u);
}

TEST(MatrixTest, IndexChecksGuardTheBuffer)
{
    Matrix<uint8, 3> m(2, 4, 0);
    m(1, 3) = 9;
    // 1 * 12 + 3 * 3 = 21, the first channel of the last element.
    EXPECT_EQ(values(m)[21], 9);
    EXPECT_EQ(&m(1, 2), m.row(1) + 6);

    struct Case {
        const char* name;
        std::function<void()> access;
        std::string expected;
    };
    const Matrix<uint16, 1> noCols(3, 0);
    const auto offsetOne = strided<Matrix<uint8, 3>>(1, 2, 6, 3, 1, 6);  // last element's channels 4..6
    // The checks go by the buffer, not by rows and cols. m holds 24 values: element (2, 0) and row
    // 2 both start at 24, which is a valid end for a row pointer but no place for an element; row
    // 3 would start at 36; element (0, 5) covers 15 to 17 and passes. offsetOne has positions 0 to
    // 5, so its channel at 6 is outside. The huge column times 3 is the largest size_t, where
    // adding the channels would wrap to a small number.
    const std::vector<Case> cases = {
        {"element just behind the last", [&] { m(2, 0); }, kIndex},
        {"row right at the end passes", [&] { m.row(2); }, "no exception"},
        {"row beyond the end", [&] { m.row(3); }, kIndex},
        {"column past cols inside the buffer passes", [&] { m(0, 5); }, "no exception"},
        {"rows of a matrix without columns",
         [&] {
             for (std::size_t r = 0; r < noCols.rows(); ++r) {
                 noCols.row(r);
             }
         },
         "no exception"},
        {"element of a matrix without columns", [&] { noCols(0, 0); }, kIndex},
        {"element with only some channels inside", [&] { offsetOne(0, 1); }, kIndex},
        {"huge column", [&] { m(0, std::numeric_limits<std::size_t>::max() / 3); }, kIndex},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(thrown(c.access), c.expected) << c.name;
    }
    EXPECT_EQ(offsetOne(0, 0), 1);
}

TEST(MatrixTest, CopiesShareMovesTakeOver)
{
    Matrix<int32_t, 1> a(2, 2, 5);
    Matrix<int32_t, 1> copy(a);
    EXPECT_EQ(copy.buffer().data(), a.buffer().data());
    // Written through the copy and read through the original: copying a matrix copies the header
    // only.
    copy(0, 1) = 8;
    EXPECT_EQ(a(0, 1), 8);

    Matrix<int32_t, 1> moved(std::move(a));
    EXPECT_EQ(moved.buffer().data(), copy.buffer().data());
    EXPECT_EQ(moved.rows(), 2u);
    // The source keeps nothing to walk over.
    EXPECT_EQ(a.buffer().data(), nullptr);
    // The size goes to 0 along with the buffer, so loops over rows and cols of a moved-from matrix
    // never touch the null pointer.
    EXPECT_EQ(a.rows(), 0u);
    EXPECT_EQ(a.cols(), 0u);
    EXPECT_EQ(a.clone().rows(), 0u);

    Matrix<int32_t, 1> assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned(0, 1), 8);
    EXPECT_EQ(moved.buffer().data(), nullptr);
}

TEST(MatrixTest, CreateKeepsSameSizeAndGivesZerosOtherwise)
{
    Matrix<uint16, 1> m(2, 3, 4);
    const uint16* before = m.buffer().data();
    // The same shape keeps block and contents; create does not clear them, so a caller that needs
    // zeros cannot rely on it here.
    m.create(2, 3);
    EXPECT_EQ(m.buffer().data(), before);
    EXPECT_EQ(values(m), std::vector<uint16>(6, 4));

    const Matrix<uint16, 1> earlier = m;
    // Also 6 values, but the shape differs, so the matrix starts anew with zeros. earlier still
    // shares the old block, which therefore must not be cleared in place.
    m.create(3, 2);
    EXPECT_EQ(m.rows(), 3u);
    EXPECT_EQ(m.strideY(), 2u);
    EXPECT_EQ(values(m), std::vector<uint16>(6, 0));
    EXPECT_EQ(values(earlier), std::vector<uint16>(6, 4)) << "a copy taken before keeps the old values";

    // A size that cannot be served leaves the matrix as it was.
    EXPECT_THROW(m.create(std::numeric_limits<std::size_t>::max() / 2, 4), std::bad_alloc);
    EXPECT_EQ(m.rows(), 3u);
    EXPECT_EQ(m.cols(), 2u);

    // The default matrix already is 0 x 0, so its strides stay 0.
    Matrix<uint8, 1> empty;
    empty.create(0, 0);
    EXPECT_EQ(empty.strideX(), 0u);
    // Stride 0 differs from the channel count 1, so even this empty matrix is refused.
    EXPECT_EQ(thrown([&] { zb::types::toCvMat(empty); }), kStrideX);
}

TEST(MatrixTest, CloneIsIndependentAndCompact)
{
    Matrix<uint8, 3> m(2, 2, 1);
    Matrix<uint8, 3> c = m.clone();
    EXPECT_NE(c.buffer().data(), m.buffer().data());
    c(0, 0) = 2;
    EXPECT_EQ(m(0, 0), 1);
    // c(0, 0) refers to the first channel alone, so the other 11 values stay 1.
    EXPECT_EQ(values(c), (std::vector<uint8>{2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));

    // Two rows of two 2-channel elements, elements 3 apart and rows 8 apart, from value 1 on.
    const auto gappy = strided<Matrix<uint8, 2>>(2, 2, 8, 3, 1, 16);
    const Matrix<uint8, 2> compact = gappy.clone();
    EXPECT_EQ(compact.strideY(), 4u);
    EXPECT_EQ(compact.strideX(), 2u);
    EXPECT_EQ(compact.offset(), 0u);
    EXPECT_TRUE(compact.continuous());
    // Row 0 starts at 1 and gives {1, 2} and {4, 5}; row 1 starts at 1 + 8 = 9 and gives {9, 10}
    // and {12, 13}. The gaps are dropped.
    EXPECT_EQ(values(compact), (std::vector<uint8>{1, 2, 4, 5, 9, 10, 12, 13}));

    // Rows walked one by one still start behind the offset.
    const Matrix<uint8, 1> fromOffset = strided<Matrix<uint8, 1>>(2, 2, 2, 1, 3, 7).clone();
    EXPECT_EQ(values(fromOffset), (std::vector<uint8>{3, 4, 5, 6}));
}

TEST(MatrixTest, SetToChangesExactlyTheMaskedElements)
{
    Matrix<P3f, 1> cloud(2, 2, P3f{1, 1, 1});
    Matrix<uint8, 1> mask(2, 2, 0);
    mask(0, 1) = 255;
    mask(1, 0) = 255;
    const P3f nan{std::numeric_limits<float>::quiet_NaN(), 0, 0};
    cloud.setTo(nan, mask);
    // Only NaN differs from itself, so x != x tells whether the element was overwritten.
    EXPECT_FALSE(cloud(0, 0).x != cloud(0, 0).x);
    EXPECT_TRUE(cloud(0, 1).x != cloud(0, 1).x);
    EXPECT_TRUE(cloud(1, 0).x != cloud(1, 0).x);
    EXPECT_TRUE(cloud(1, 1) == (P3f{1, 1, 1}));

    // Every channel of a masked element, stepping by the matrix's own strides.
    auto gappy = strided<Matrix<uint8, 2>>(2, 2, 8, 3, 1, 16);
    Matrix<uint8, 1> diagonal(2, 2, 0);
    diagonal(0, 0) = 1;
    diagonal(1, 1) = 1;
    gappy.setTo(0, diagonal);
    // Element (0, 0) lies at 1 and 2, element (1, 1) at 1 + 8 + 3 = 12 and 13. The leading 0 is
    // the buffer's own value, not a write. Mask value 1 selects just as 255 does above.
    EXPECT_EQ(values(gappy), (std::vector<uint8>{0, 0, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 0, 14, 15}));

    // All its values are set, so a write made before the size check would show in cloud.
    Matrix<uint8, 1> wrong(2, 3, 255);
    EXPECT_EQ(thrown([&] { cloud.setTo(P3f{0, 0, 0}, wrong); }), "out_of_range: Mask size must match matrix size.");
    EXPECT_TRUE(cloud(1, 1) == (P3f{1, 1, 1})) << "nothing changes before the size check";
}

TEST(MatrixTest, MulScalesPointsBySixteenBitFactors)
{
    Matrix<P3f, 1> points(1, 3, P3f{1, 2, 3});
    points(0, 2) = P3f{0.1f, -2.5f, 7};
    Matrix<uint16, 1> factors(1, 3, 1000);
    factors(0, 1) = 0;
    factors(0, 2) = 65535;

    const Matrix<P3f, 1> result = zb::types::mul(points, factors);
    EXPECT_TRUE(result(0, 0) == (P3f{1000, 2000, 3000}));
    EXPECT_TRUE(result(0, 1) == (P3f{0, 0, 0}));
    // The products are formed in float here too; the comparison is exact, so a result rounded from
    // double could differ in the last bit.
    EXPECT_TRUE(result(0, 2) == (P3f{0.1f * 65535.0f, -2.5f * 65535.0f, 7 * 65535.0f})) << "single precision";
    EXPECT_TRUE(result.continuous());

    // Operands that are not continuous are walked row by row with their own strides.
    const auto gappyFactors = strided<Matrix<uint16, 1>>(2, 2, 3, 1, 1, 7);  // rows {1, 2}, {4, 5}
    const Matrix<P3f, 1> ones(2, 2, P3f{1, 0, 0});
    // The factors start at 1 with rows 3 apart, so the value 3 between the rows must be skipped.
    const Matrix<P3f, 1> scaled = zb::types::mul(ones, gappyFactors);
    EXPECT_EQ(scaled(0, 0).x, 1);
    EXPECT_EQ(scaled(0, 1).x, 2);
    EXPECT_EQ(scaled(1, 0).x, 4);
    EXPECT_EQ(scaled(1, 1).x, 5);

    // 3 x 1 has as many elements as 1 x 3 and is still refused: rows and columns must match, not
    // the count.
    EXPECT_EQ(thrown([&] { zb::types::mul(points, Matrix<uint16, 1>(3, 1)); }),
              "invalid_argument: Matrix size does not match.");
    EXPECT_EQ(thrown([&] { zb::types::mul(points, Matrix<uint16, 1>(1, 2)); }),
              "invalid_argument: Matrix size does not match.");
}

TEST(MatrixTest, ToCvMatTypes)
{
    // The matrices are temporaries that end with each statement; only the type in the view's
    // header is read, not the data.
    EXPECT_EQ(zb::types::toCvMat(Matrix<zb::int8, 1>(1, 1)).type(), CV_8SC1);
    EXPECT_EQ(zb::types::toCvMat(Matrix<uint8, 1>(1, 1)).type(), CV_8UC1);
    EXPECT_EQ(zb::types::toCvMat(Matrix<uint8, 3>(1, 1)).type(), CV_8UC3);
    EXPECT_EQ(zb::types::toCvMat(Matrix<zb::int16, 1>(1, 1)).type(), CV_16SC1);
    EXPECT_EQ(zb::types::toCvMat(Matrix<uint16, 1>(1, 1)).type(), CV_16UC1);
    EXPECT_EQ(zb::types::toCvMat(Matrix<zb::int32, 1>(1, 1)).type(), CV_32SC1);
    EXPECT_EQ(zb::types::toCvMat(Matrix<float, 1>(1, 1)).type(), CV_32FC1);
    EXPECT_EQ(zb::types::toCvMat(Matrix<double, 1>(1, 1)).type(), CV_64FC1);
}

TEST(MatrixTest, ToCvMatViewsWithoutCopying)
{
    Matrix<uint8, 3> m(2, 3, 0);
    const Matrix<uint8, 3> copy = m;
    const Matrix<uint8, 3> cloned = m.clone();
    cv::Mat view = zb::types::toCvMat(m);
    EXPECT_EQ(view.rows, 2);
    EXPECT_EQ(view.cols, 3);
    // OpenCV counts the step in bytes: 3 columns x 3 channels x 1 byte.
    EXPECT_EQ(view.step[0], 9u);
    EXPECT_EQ(view.data, m.buffer().data());

    view.setTo(cv::Scalar(10, 20, 30));
    // Element access gives the first channel; the other two are reached from its address. copy
    // shares the buffer of m, so it sees what was written through the view.
    EXPECT_EQ((std::vector<uint8>{copy(1, 2), (&copy(1, 2))[1], (&copy(1, 2))[2]}), (std::vector<uint8>{10, 20, 30}));
    EXPECT_EQ(cloned(1, 2), 0) << "a clone does not change with it";

    cv::Mat deep = zb::types::toCvMat(m, true);
    EXPECT_NE(deep.data, m.buffer().data());
    deep.setTo(cv::Scalar(1, 1, 1));
    EXPECT_EQ(m(0, 0), 10);

    // Offset and row gap are honoured: rows {2, 3, 4} and {7, 8, 9}.
    const auto padded = strided<Matrix<uint16, 1>>(2, 3, 5, 1, 2, 10);
    // padded must outlive this view, which points into its buffer.
    const cv::Mat paddedView = zb::types::toCvMat(padded);
    EXPECT_EQ(paddedView.step[0], 5 * sizeof(uint16));
    EXPECT_EQ(paddedView.at<uint16>(0, 0), 2);
    EXPECT_EQ(paddedView.at<uint16>(1, 2), 9);

    const auto sparse = strided<Matrix<uint16, 1>>(2, 2, 4, 2, 0, 8);
    // The elements are 2 apart with one channel each. cv::Mat keeps its elements side by side
    // within a row, so no view can describe this layout.
    EXPECT_EQ(thrown([&] { zb::types::toCvMat(sparse); }), kStrideX);
    const Matrix<uint16, 1> sparseClone = sparse.clone();
    // Element (1, 1) lies at 1 * 4 + 1 * 2 = 6 in sparse, and the clone keeps its value.
    EXPECT_EQ(zb::types::toCvMat(sparseClone).at<uint16>(1, 1), 6) << "the cure that the message names";

    const auto pastEnd = strided<Matrix<uint16, 1>>(1, 1, 1, 1, 5, 4);
    // Offset 5 lies beyond the 4 values, so the very first row is refused.
    EXPECT_EQ(thrown([&] { zb::types::toCvMat(pastEnd); }), kIndex);

    const cv::Mat noColumns = zb::types::toCvMat(Matrix<uint8, 1>(3, 0));
    EXPECT_TRUE(noColumns.empty());
}

// 273 bytes, a size no other test uses, so that the pool holds no other free block of it.
TEST(MatrixPoolTest, LastCopyGivesTheBlockBackForTheNextRequestOfItsSize)
{
    zb::globalMemoryPool().purge();
    // Held as void pointers since they are only compared, across element types, and outlive the
    // matrices they came from.
    const void* first = nullptr;
    const void* second = nullptr;
    {
        Matrix<uint8, 3> m(7, 13, 1);
        first = m.buffer().data();
        const Matrix<uint8, 3> copy = m;
        // Drops this share of the block; only copy keeps it from going back to the pool.
        m = Matrix<uint8, 3>();
        const Matrix<uint8, 3> other(7, 13, 2);
        second = other.buffer().data();
        EXPECT_NE(second, first) << "the copy still holds the first block";
    }
    // Both blocks are free now; the one added first goes out first, whatever the element type.
    const Matrix<zb::int8, 1> bytes(21, 13);
    // 21 x 13 x 1 is 273 bytes again. other is destroyed before copy, so second came free earlier,
    // yet first goes out first: the order follows when blocks were added, not when they were
    // released.
    EXPECT_EQ(static_cast<const void*>(bytes.buffer().data()), first);
    const Matrix<uint8, 3> again(7, 13);
    EXPECT_EQ(static_cast<const void*>(again.buffer().data()), second);
}

// An output a pass overwrites whole takes its block as the pool holds it, without clearing it
// first, and has the fresh layout; 230 bytes, a size no other test uses.
TEST(MatrixPoolTest, UninitialisedMatrixTakesItsBlockAsItIs)
{
    zb::globalMemoryPool().purge();
    const void* block = nullptr;
    {
        const Matrix<uint16, 1> earlier(5, 23, 9);
        block = earlier.buffer().data();
    }
    const auto m = zb::types::detail::uninitialisedMatrix<uint16, 1>(5, 23);
    EXPECT_EQ(static_cast<const void*>(m.buffer().data()), block);
    // The 115 nines left by earlier prove that the block was not cleared, so a caller must write
    // every value before reading.
    EXPECT_EQ(values(m), std::vector<uint16>(115, 9));
    EXPECT_EQ(m.strideY(), 23u);
    EXPECT_EQ(m.strideX(), 1u);
    EXPECT_EQ(m.offset(), 0u);
    EXPECT_TRUE(m.continuous());

    const auto points = zb::types::detail::uninitialisedMatrix<P3f, 1>(0, 4);
    EXPECT_EQ(points.cols(), 4u);
    // No rows means no values, but the column count is kept.
    EXPECT_EQ(points.buffer().size(), 0u);
    EXPECT_THROW((zb::types::detail::uninitialisedMatrix<double, 1>(1, std::numeric_limits<std::size_t>::max() / 4)),
                 std::bad_alloc);
}

TEST(MatrixPoolTest, SizesWhoseByteCountOverflowsAreRefused)
{
    EXPECT_THROW((Matrix<uint16, 1>(std::numeric_limits<std::size_t>::max() / 2, 3)), std::bad_alloc);
    EXPECT_THROW((Matrix<double, 1>(1, std::numeric_limits<std::size_t>::max() / 4)), std::bad_alloc);
    // The wrap is dangerous here: (max / 3 + 1) * 3 comes out as 2, and two rows would ask for
    // just 4 bytes. The overflow must be noticed in the multiplication, not by the size of the
    // result.
    EXPECT_THROW((Matrix<uint8, 3>(2, std::numeric_limits<std::size_t>::max() / 3 + 1)), std::bad_alloc);
}

}  // namespace

namespace {

// A header whose last row runs past its buffer: every walk along rows refuses it instead of
// reading or writing beyond the buffer.
TEST(MatrixTest, RowsBeyondTheBufferAreRefusedByEveryWalk)
{
    // 2 rows of 3 one-channel elements, rows 4 apart, over 6 values: row 1 starts at 4 and ends at 7.
    auto broken = strided<Matrix<uint16, 1>>(2, 3, 4, 1, 0, 6);
    // Row 1 needs positions 4 to 6 and the buffer ends at 5, so each walk below would go one value
    // too far.
    EXPECT_EQ(thrown([&] { broken.clone(); }), kIndex);
    EXPECT_EQ(thrown([&] { zb::types::toCvMat(broken); }), kIndex);
    // The mask selects every element, so this walk would write past the end, not just read.
    EXPECT_EQ(thrown([&] { broken.setTo(1, Matrix<uint8, 1>(2, 3, 1)); }), kIndex);
    EXPECT_EQ(thrown([&] { zb::types::mul(Matrix<P3f, 1>(2, 3), broken); }), kIndex);
    // The same layout over 7 values fits exactly and is walked.
    auto fits = strided<Matrix<uint16, 1>>(2, 3, 4, 1, 0, 7);
    const auto copy = fits.clone();
    // 1 * 4 + 2 = 6, the last of the 7 values. The buffer need not hold the gap after the last
    // row.
    EXPECT_EQ(copy(1, 2), 6);
    EXPECT_EQ(zb::types::toCvMat(fits).at<uint16>(1, 2), 6);
}

}  // namespace
