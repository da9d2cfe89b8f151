/*
 * Checks that calcPointcloud multiplies the ray of a pixel by its distance and gives NaN points
 * where the distance is 0. The expected rays are rebuilt in float from the intrinsic, so
 * coordinates can be compared exactly. Some tests pass a ray matrix that the caller keeps between
 * calls: it is filled when its size does not fit, and used as it stands when it does. The last
 * tests need strided or too short buffers, whose header fields are set directly through a
 * TestAccess specialization.
 */
#include "calib/pointcloud.h"

#include "calib/projection_model.h"

#include <gtest/gtest.h>

#include <boost/variant/get.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace {
// An empty tag that selects the TestAccess specialization below. Being in an unnamed namespace, it
// keeps that specialization apart from those of other test files.
struct StridedView {};
}  // namespace

namespace zb {
// Strided views over a buffer, which no public constructor makes.
template <>
struct TestAccess<StridedView> {
    template <typename T>
    static types::Matrix<T, 1> everyOther(const types::Matrix<T, 1>& dense)
    {
        // The copy has the same values in a gapped layout: one element before the first, one
        // between neighbours and a few after each row. For 7 x 9 the row stride is 21 and the
        // buffer has 1 + 7 * 21 = 148 elements; code that walks it as a dense array reads the
        // gaps.
        types::Matrix<T, 1> m;
        m.m_rows = dense.rows();
        m.m_cols = dense.cols();
        m.m_strideX = 2;
        m.m_strideY = 2 * dense.cols() + 3;
        m.m_offset = 1;
        m.m_continuous = false;
        // Sized from the header fields, so offset, rows and row stride must be set first.
        m.m_buffer = typename types::Matrix<T, 1>::BufferType(m.m_offset + m.m_rows * m.m_strideY);
        for (std::size_t r = 0; r < dense.rows(); ++r) {
            for (std::size_t c = 0; c < dense.cols(); ++c) {
                m(r, c) = dense(r, c);
            }
        }
        return m;
    }

    // A header that claims more rows than its buffer holds.
    template <typename T>
    static types::Matrix<T, 1> truncated(std::size_t rows, std::size_t cols, bool continuous)
    {
        // The buffer holds one row whatever the header says: for 3 x 4 the header claims 12
        // elements and 4 exist. The caller picks the continuous flag so that both ways of walking
        // a matrix can be tried.
        types::Matrix<T, 1> m;
        m.m_rows = rows;
        m.m_cols = cols;
        m.m_strideX = 1;
        m.m_strideY = cols;
        m.m_offset = 0;
        m.m_continuous = continuous;
        m.m_buffer = typename types::Matrix<T, 1>::BufferType(cols);
        std::fill_n(m.m_buffer.data(), cols, T());
        return m;
    }
};
}  // namespace zb

namespace zb::calib {
namespace {

using types::Matrix;
using types::Point2d;
using types::Point3d;
using Cloud = Matrix<Point3d<float>, 1>;
using Distance = Matrix<uint16_t, 1>;

// Width and height differ, so swapped rows and columns show up as a wrong size.
constexpr std::size_t kWidth = 9;
constexpr std::size_t kHeight = 7;

struct ModelCase {
    const char* name;
    ProjectionModelType type;
    double hFov;
    double vFov;
};

// Tests pick entries by index (1, 3 and 4), so a new model goes at the end or those indices must
// change with it.
const ModelCase kModels[] = {
    {"EpipolarEquidistant", ProjectionModelType::EpipolarEquidistant, 3.0, 2.5},
    {"Equiangular", ProjectionModelType::Equiangular, Intrinsic::kPi, Intrinsic::kPi},
    {"GenericAsymmetric", ProjectionModelType::GenericAsymmetric, 3.0, 2.5},
    {"GenericRadialSymmetric", ProjectionModelType::GenericRadialSymmetric, 3.0, 2.5},
    {"Perspective", ProjectionModelType::Perspective, 1.6, 1.2},
    {"Equirectangular", ProjectionModelType::Equirectangular, 3.0, 1.5},
};

Intrinsic intrinsicFor(const ModelCase& m)
{
    Intrinsic intrinsic(m.type, kWidth, kHeight, m.hFov, m.vFov);
    // With a skew other than 0, the normalized x of a pixel depends on its row too, so leaving the
    // skew out changes the rays.
    intrinsic.setSkew(0.37);
    return intrinsic;
}

// Distances 0 (no measurement) to a few metres, different on every pixel.
Distance sampleDistances(std::size_t rows, std::size_t cols)
{
    Distance d(rows, cols);
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < cols; ++c) {
            // The largest index of a 7 x 9 image is 62, giving 300 + 97 * 62 = 6314, well inside
            // 16 bits. An image of more than 673 pixels would wrap around and could repeat values.
            d(r, c) = static_cast<uint16_t>((r * cols + c) % 5 == 0 ? 0 : 300 + 97 * (r * cols + c));
        }
    }
    return d;
}

// The unit ray of pixel (x, y) as the single-precision path defines it: the intrinsic's values
// rounded to float and the float overload of the model.
Point3d<float> floatRay(const Intrinsic& in, float x, float y)
{
    // y comes first because the skew term of x needs the normalized y. Each intrinsic value is
    // rounded to float before the arithmetic; rounding a double result at the end could differ in
    // the last bit.
    const float yn = (y - static_cast<float>(in.cy())) / static_cast<float>(in.fy());
    const float xn =
        (x - static_cast<float>(in.skew()) * yn - static_cast<float>(in.cx())) / static_cast<float>(in.fx());
    return reprojectWith(in.projectionModel(), Point2d<float>{xn, yn});
}

bool isMissing(const Point3d<float>& p)
{
    // A point with only one or two NaN coordinates does not count as missing, so a partly written
    // point fails the tests.
    return std::isnan(p.x) && std::isnan(p.y) && std::isnan(p.z);
}

TEST(Pointcloud, EveryModelScalesItsFloatRaysByTheDistance)
{
    for (const ModelCase& m : kModels) {
        SCOPED_TRACE(m.name);
        const Intrinsic intrinsic = intrinsicFor(m);
        const Distance distance = sampleDistances(kHeight, kWidth);
        const Cloud cloud = calcPointcloud(distance, intrinsic);
        ASSERT_EQ(cloud.rows(), kHeight);
        ASSERT_EQ(cloud.cols(), kWidth);
        for (std::size_t r = 0; r < kHeight; ++r) {
            for (std::size_t c = 0; c < kWidth; ++c) {
                SCOPED_TRACE("row " + std::to_string(r) + ", column " + std::to_string(c));
                const Point3d<float> p = cloud(r, c);
                const uint16_t d = distance(r, c);
                if (d == 0) {
                    EXPECT_TRUE(isMissing(p));
                    // NaN equals nothing, itself included, so the exact comparisons below would
                    // fail here.
                    continue;
                }
                const Point3d<float> ray = floatRay(intrinsic, float(c), float(r));
                const float f = float(d);
                // Bit for bit: the rays are the float path's, not a double result rounded.
                EXPECT_EQ(p.x, ray.x * f);
                EXPECT_EQ(p.y, ray.y * f);
                EXPECT_EQ(p.z, ray.z * f);
                // The distance runs along the ray, not along the optical axis.
                EXPECT_NEAR(std::sqrt(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z), d, d * 1e-5);
            }
        }
    }
}

TEST(Pointcloud, OpticalAxisAndMissingDistance)
{
    // Odd sizes put the principal point on pixel (2, 2).
    const Intrinsic intrinsic(ProjectionModelType::Perspective, 5, 5, 1.5, 1.5);
    Distance distance(5, 5, 1000);
    distance(0, 0) = 0;
    const Cloud cloud = calcPointcloud(distance, intrinsic);
    EXPECT_EQ(cloud(2, 2).x, 0.0f);
    EXPECT_EQ(cloud(2, 2).y, 0.0f);
    EXPECT_EQ(cloud(2, 2).z, 1000.0f);
    EXPECT_TRUE(isMissing(cloud(0, 0)));
    // The neighbour of the missing pixel keeps its point: one zero distance must not spread.
    EXPECT_FALSE(std::isnan(cloud(0, 1).x));
}

TEST(Pointcloud, UnreachableRaysGiveMissingPointsAtEveryDistance)
{
    Intrinsic intrinsic(ProjectionModelType::GenericRadialSymmetric, 4, 3, 2.0, 1.5);
    auto& radial = boost::get<GenericRadialSymmetricProjection>(intrinsic.projectionModel().variant());
    for (std::size_t i = 0; i < radial.numParamsK(); ++i) {
        // With every coefficient 0 the polynomial gives radius 0 at every angle, so no angle leads
        // to a pixel away from the centre. The points must be NaN although the distance is 1500.
        radial.setK(i, 0.0);
    }
    const Cloud cloud = calcPointcloud(Distance(3, 4, 1500), intrinsic);
    for (std::size_t r = 0; r < 3; ++r) {
        for (std::size_t c = 0; c < 4; ++c) {
            EXPECT_TRUE(isMissing(cloud(r, c))) << r << ", " << c;
        }
    }
}

TEST(Pointcloud, KeptRaysAreReplacedOnlyWhenTheirSizeDiffers)
{
    const Intrinsic intrinsic = intrinsicFor(kModels[3]);
    const Distance distance = sampleDistances(kHeight, kWidth);
    const Cloud fresh = calcPointcloud(distance, intrinsic);

    // The second and third cases agree with the image in one dimension only, 7 x 10 and 8 x 9
    // against 7 x 9, so a check that compares just rows or just columns would keep rays that do
    // not fit.
    struct SizeCase {
        const char* name;
        std::size_t rows;
        std::size_t cols;
    } const cases[] = {{"empty", 0, 0}, {"rows only", kHeight, kWidth + 1}, {"columns only", kHeight + 1, kWidth}};
    for (const SizeCase& s : cases) {
        SCOPED_TRACE(s.name);
        Cloud rays(s.rows, s.cols);
        // A second handle on the matrix taken before the call, to show that replacing the rays
        // leaves it alone.
        const Cloud old = rays;
        const Cloud first = calcPointcloud(distance, intrinsic, rays);
        ASSERT_EQ(rays.rows(), kHeight);
        ASSERT_EQ(rays.cols(), kWidth);
        EXPECT_EQ(old.rows(), s.rows) << "other copies keep the old matrix";
        // The address of the ray buffer after the first call; if the second call built the rays
        // anew, the address would be expected to change.
        const Point3d<float>* kept = rays.buffer().data();
        const Cloud second = calcPointcloud(distance, intrinsic, rays);
        EXPECT_EQ(rays.buffer().data(), kept) << "fitting rays are kept";
        for (std::size_t r = 0; r < kHeight; ++r) {
            for (std::size_t c = 0; c < kWidth; ++c) {
                if (distance(r, c) == 0) {
                    continue;
                }
                EXPECT_EQ(first(r, c).x, fresh(r, c).x);
                EXPECT_EQ(first(r, c).z, fresh(r, c).z);
                EXPECT_EQ(second(r, c).y, fresh(r, c).y);
            }
        }
    }
}

TEST(Pointcloud, RaysOfTheRightSizeAreUsedWhateverTheyWereMadeFor)
{
    const Intrinsic intrinsic = intrinsicFor(kModels[1]);
    // Neither unit length nor what the model would give, so the result tells which rays were used:
    // times 10 they become (0, 5, 20). Rays that were recomputed or normalized would give other
    // numbers.
    Cloud rays(kHeight, kWidth, Point3d<float>{0.0f, 0.5f, 2.0f});
    const Cloud cloud = calcPointcloud(Distance(kHeight, kWidth, 10), intrinsic, rays);
    EXPECT_EQ(rays(0, 0).z, 2.0f);
    EXPECT_EQ(cloud(3, 4).x, 0.0f);
    EXPECT_EQ(cloud(3, 4).y, 5.0f);
    EXPECT_EQ(cloud(3, 4).z, 20.0f);
}

TEST(Pointcloud, DistanceImageOfAnotherSizeIsRefused)
{
    const Intrinsic intrinsic = intrinsicFor(kModels[1]);
    // One column short, one row short, and empty: each dimension has to be compared by itself.
    for (const auto& size : {std::pair<std::size_t, std::size_t>{kHeight, kWidth - 1}, {kHeight - 1, kWidth}, {0, 0}}) {
        SCOPED_TRACE(std::to_string(size.first) + " x " + std::to_string(size.second));
        const Distance distance(size.first, size.second, 100);
        try {
            calcPointcloud(distance, intrinsic);
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), "Matrix size does not match.");
        }
        // Starts empty for each size, so the 7 rows found after the throw were put there by the
        // call that failed.
        Cloud rays;
        EXPECT_THROW(calcPointcloud(distance, intrinsic, rays), std::invalid_argument);
        EXPECT_EQ(rays.rows(), kHeight) << "the rays were replaced before the sizes were compared";
    }
}

TEST(Pointcloud, StridedDistanceImageGivesTheSameCloud)
{
    const Intrinsic intrinsic = intrinsicFor(kModels[4]);
    const Distance dense = sampleDistances(kHeight, kWidth);
    const Distance strided = TestAccess<StridedView>::everyOther(dense);
    // Without this the test could pass on a dense matrix and prove nothing about strides.
    ASSERT_FALSE(strided.continuous());
    const Cloud a = calcPointcloud(dense, intrinsic);
    const Cloud b = calcPointcloud(strided, intrinsic);
    for (std::size_t r = 0; r < kHeight; ++r) {
        for (std::size_t c = 0; c < kWidth; ++c) {
            SCOPED_TRACE(std::to_string(r) + ", " + std::to_string(c));
            if (dense(r, c) == 0) {
                EXPECT_TRUE(isMissing(b(r, c)));
            } else {
                EXPECT_EQ(a(r, c).x, b(r, c).x);
                EXPECT_EQ(a(r, c).z, b(r, c).z);
            }
        }
    }
}

TEST(Pointcloud, MatricesShorterThanTheirSizeAreRefused)
{
    // Width 4 and height 3 match the 3 x 4 headers below, so the size comparison passes and the
    // refusal must come from the buffer length.
    const Intrinsic intrinsic(ProjectionModelType::Perspective, 4, 3, 1.5, 1.5);
    for (bool continuous : {true, false}) {
        SCOPED_TRACE(continuous ? "continuous" : "strided");
        // Catches only out_of_range; an invalid_argument from the size comparison would escape and
        // fail the test.
        const auto expectRefused = [](auto&& call) {
            try {
                call();
                ADD_FAILURE() << "no exception";
            } catch (const std::out_of_range& e) {
                EXPECT_EQ(std::string(e.what()), "Index exceeds Matrix dimensions.");
            }
        };
        const Distance shortDistance = TestAccess<StridedView>::truncated<uint16_t>(3, 4, continuous);
        expectRefused([&] { calcPointcloud(shortDistance, intrinsic); });
        // The header has the right size, so these rays count as fitting and are not replaced;
        // their short buffer has to be noticed before it is read.
        Cloud shortRays = TestAccess<StridedView>::truncated<Point3d<float>>(3, 4, continuous);
        expectRefused([&] { calcPointcloud(Distance(3, 4, 100), intrinsic, shortRays); });
    }
}

}  // namespace
}  // namespace zb::calib
