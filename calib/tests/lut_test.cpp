#include "calib/lut.h"

#include "calib/camera_model_converter.h"

#include <boost/variant/get.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace {
struct LutView {};
}  // namespace

namespace zb {
// Pixel matrices of other layouts, which no public constructor makes.
template <>
struct TestAccess<LutView> {
    using Pixels = types::Matrix<types::Point2d<double>, 1>;

    // The same elements, one unused element between neighbours and two after every row.
    static Pixels strided(const Pixels& dense)
    {
        Pixels m =
            layout(dense.rows(), dense.cols(), 2 * dense.cols() + 2, 2, 1, 1 + dense.rows() * (2 * dense.cols() + 2));
        for (std::size_t r = 0; r < dense.rows(); ++r) {
            for (std::size_t c = 0; c < dense.cols(); ++c) {
                m(r, c) = dense(r, c);
            }
        }
        return m;
    }

    // Rows that claim more than the buffer holds.
    static Pixels truncated(std::size_t rows, std::size_t cols) { return layout(rows, cols, cols, 1, 0, cols); }

private:
    static Pixels layout(std::size_t rows, std::size_t cols, std::size_t strideY, std::size_t strideX,
                         std::size_t offset, std::size_t values)
    {
        Pixels m;
        m.m_rows = rows;
        m.m_cols = cols;
        m.m_strideY = strideY;
        m.m_strideX = strideX;
        m.m_offset = offset;
        m.m_continuous = false;
        m.m_buffer = Pixels::BufferType(values);
        for (std::size_t i = 0; i < values; ++i) {
            m.m_buffer.data()[i] = types::Point2d<double>{0.0, 0.0};
        }
        return m;
    }
};
}  // namespace zb

namespace zb::calib {
namespace {

using types::Point2d;
using Pixels = types::Matrix<Point2d<double>, 1>;
using Vec3 = types::Mat<double, 3, 1>;

Camera camera(ProjectionModelType type, double hFov, double vFov, const Vec3& rotation, const Vec3& centre)
{
    Camera c;
    c.setIntrinsic(Intrinsic(type, 64, 48, hFov, vFov));
    c.extrinsic().setRodrigues(rotation);
    c.extrinsic().setC(centre);
    return c;
}

Pixels grid(std::size_t rows, std::size_t cols)
{
    Pixels p(rows, cols);
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < cols; ++c) {
            p(r, c) = Point2d<double>{c * 6.5 + 0.25, r * 7.0 + 0.5};
        }
    }
    return p;
}

const Camera kA = camera(ProjectionModelType::GenericRadialSymmetric, 3.0, 2.5, Vec3{0, 0.05, 0}, Vec3{0, 0, 0});
const Camera kB = camera(ProjectionModelType::Equiangular, 2.6, 2.0, Vec3{0.02, -0.1, 0}, Vec3{60, 0, 0});

TEST(MakeLut, EachElementIsTheConversionAtDistanceOne)
{
    const Pixels pixels = grid(6, 9);
    const Pixels table = makeLut(pixels, kA, kB);
    ASSERT_EQ(table.rows(), 6u);
    ASSERT_EQ(table.cols(), 9u);
    // The converter takes pixels of its destination and gives those of its source.
    CameraModelConverter converter(kB, kA);
    for (std::size_t r = 0; r < 6; ++r) {
        for (std::size_t c = 0; c < 9; ++c) {
            const Point2d<double> expected = converter.convert(pixels(r, c), 1.0);
            EXPECT_EQ(table(r, c).x, expected.x) << r << ", " << c;
            EXPECT_EQ(table(r, c).y, expected.y) << r << ", " << c;
        }
    }
}

struct ModelCase {
    const char* name;
    ProjectionModelType type;
    double hFov;
    double vFov;
};
const ModelCase kModels[] = {
    {"EpipolarEquidistant", ProjectionModelType::EpipolarEquidistant, 3.0, 2.5},
    {"Equiangular", ProjectionModelType::Equiangular, 3.0, 2.5},
    {"GenericAsymmetric", ProjectionModelType::GenericAsymmetric, 3.0, 2.5},
    {"GenericRadialSymmetric", ProjectionModelType::GenericRadialSymmetric, 3.0, 2.5},
    {"Perspective", ProjectionModelType::Perspective, 1.6, 1.2},
    {"Equirectangular", ProjectionModelType::Equirectangular, 3.0, 1.5},
};

// A camera of the model, with polynomial models that bend.
Camera cameraOf(const ModelCase& m, const Vec3& rotation, const Vec3& centre)
{
    Camera c = camera(m.type, m.hFov, m.vFov, rotation, centre);
    auto& variant = c.intrinsic().projectionModel().variant();
    if (auto* radial = boost::get<GenericRadialSymmetricProjection>(&variant)) {
        radial->setK(1, -0.05);
        radial->setK(2, 0.002);
    } else if (auto* asym = boost::get<GenericAsymmetricProjection>(&variant)) {
        GenericRadialSymmetricProjection radial = asym->radSymProjection();
        radial.setK(1, -0.04);
        asym->setRadSymProjection(radial);
        asym->setL(0, 0.002);
        asym->setM(1, -0.003);
    }
    return c;
}

// The same bits, or NaN for NaN: which NaN an operation on two NaNs gives depends on the order of
// its operands, which the compiler is free to choose.
bool sameValue(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

// The table holds the converter's pixel at distance 1, bit for bit, zeros' signs included, and NaN
// where it gives NaN.
void expectConvertersBits(const Pixels& pixels, const Camera& from, const Camera& to)
{
    const Pixels table = makeLut(pixels, from, to);
    CameraModelConverter converter(to, from);
    int differing = 0;
    for (std::size_t r = 0; r < pixels.rows(); ++r) {
        for (std::size_t c = 0; c < pixels.cols(); ++c) {
            const Point2d<double> expected = converter.convert(pixels(r, c), 1.0);
            if (!(sameValue(table(r, c).x, expected.x) && sameValue(table(r, c).y, expected.y)) && differing++ < 3) {
                ADD_FAILURE() << "pixel (" << pixels(r, c).x << ", " << pixels(r, c).y << "): " << table(r, c).x << ", "
                              << table(r, c).y << " instead of " << expected.x << ", " << expected.y;
            }
        }
    }
    EXPECT_EQ(differing, 0);
}

// Every pair of models over pixels inside and around the image, some of which a model cannot
// reach.
TEST(MakeLut, EveryPairOfModelsGivesTheConvertersBits)
{
    // Steps of 1.37 px from 8 px before the image to 8 px past it.
    Pixels pixels(44, 58);
    for (std::size_t r = 0; r < pixels.rows(); ++r) {
        for (std::size_t c = 0; c < pixels.cols(); ++c) {
            pixels(r, c) = Point2d<double>{-8.0 + 1.37 * c, -8.0 + 1.46 * r};
        }
    }
    for (const ModelCase& f : kModels) {
        for (const ModelCase& t : kModels) {
            SCOPED_TRACE(std::string(f.name) + " into " + t.name);
            expectConvertersBits(pixels, cameraOf(f, Vec3{0.01, 0.03, 0}, Vec3{0, 0, 0}),
                                 cameraOf(t, Vec3{-0.02, 0.1, 0.05}, Vec3{60, 0, 0}));
        }
    }
}

// Pixels that reach the models' edge cases, between cameras that are turned and moved and between
// cameras that share their pose, where the principal point's ray lies on the other's axis.
TEST(MakeLut, SpecialPixelsGiveTheConvertersBits)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double coordinates[] = {31.5, 23.5, -0.0, 0.0, 31.5 + 1e-12, 1e-300, -1e6, 1e300, inf, -inf, nan};
    const std::size_t n = sizeof coordinates / sizeof coordinates[0];
    Pixels pixels(n, n);
    for (std::size_t r = 0; r < n; ++r) {
        for (std::size_t c = 0; c < n; ++c) {
            pixels(r, c) = Point2d<double>{coordinates[c], coordinates[r]};
        }
    }
    for (const ModelCase& f : kModels) {
        for (const ModelCase& t : kModels) {
            SCOPED_TRACE(std::string(f.name) + " into " + t.name);
            expectConvertersBits(pixels, cameraOf(f, Vec3{0.01, 0.03, 0}, Vec3{0, 0, 0}),
                                 cameraOf(t, Vec3{-0.02, 0.1, 0.05}, Vec3{60, 0, 0}));
            expectConvertersBits(pixels, cameraOf(f, Vec3{0, 0, 0}, Vec3{0, 0, 0}),
                                 cameraOf(t, Vec3{0, 0, 0}, Vec3{0, 0, 0}));
        }
    }
}

TEST(MakeLut, DirectionMatters)
{
    const Pixels pixels = grid(3, 4);
    const Pixels ab = makeLut(pixels, kA, kB);
    const Pixels ba = makeLut(pixels, kB, kA);
    EXPECT_NE(ab(1, 2).x, ba(1, 2).x);
    // And going there and back lands on the pixel again, for cameras sharing their centre.
    const Camera turned = camera(ProjectionModelType::Equiangular, 3.0, 2.5, Vec3{0.1, 0.2, 0}, Vec3{0, 0, 0});
    const Pixels back = makeLut(makeLut(pixels, kA, turned), turned, kA);
    for (std::size_t r = 0; r < 3; ++r) {
        for (std::size_t c = 0; c < 4; ++c) {
            EXPECT_NEAR(back(r, c).x, pixels(r, c).x, 1e-6);
            EXPECT_NEAR(back(r, c).y, pixels(r, c).y, 1e-6);
        }
    }
}

TEST(MakeLut, SizesAndLayouts)
{
    for (const auto& size : {std::pair<std::size_t, std::size_t>{0, 0}, {0, 5}, {4, 0}, {1, 1}}) {
        const Pixels table = makeLut(Pixels(size.first, size.second), kA, kB);
        EXPECT_EQ(table.rows(), size.first);
        EXPECT_EQ(table.cols(), size.second);
    }

    const Pixels dense = grid(5, 7);
    const Pixels strided = TestAccess<LutView>::strided(dense);
    ASSERT_FALSE(strided.continuous());
    const Pixels a = makeLut(dense, kA, kB);
    const Pixels b = makeLut(strided, kA, kB);
    ASSERT_TRUE(b.continuous());
    for (std::size_t r = 0; r < 5; ++r) {
        for (std::size_t c = 0; c < 7; ++c) {
            EXPECT_EQ(a(r, c).x, b(r, c).x);
            EXPECT_EQ(a(r, c).y, b(r, c).y);
        }
    }
}

TEST(MakeLut, RowsOutsideTheBufferAreRefused)
{
    try {
        makeLut(TestAccess<LutView>::truncated(3, 4), kA, kB);
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_EQ(std::string(e.what()), "Index exceeds Matrix dimensions.");
    }
}

}  // namespace
}  // namespace zb::calib
