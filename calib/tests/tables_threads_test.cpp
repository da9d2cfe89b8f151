/*
 * Checks that tables computed on several threads match those computed on one, bit for bit. The
 * first test records how forEachPiece splits a range and which thread runs each piece. The other
 * two build a look-up table or a ray table twice, once with the current thread count and once
 * inside onOneThread, and then compare the threaded result with a plain loop over the pixels. The
 * OpenCV thread count is state that all of them share.
 */
#include "calib/camera_model_converter.h"
#include "calib/lut.h"
#include "framework/parallel_pieces.h"
#include "calib/pointcloud.h"

#include <boost/variant/get.hpp>
#include <gtest/gtest.h>
#include <opencv2/core/utility.hpp>

#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zb::calib {
namespace {

using types::Matrix;
using types::Point2d;
using types::Point3d;
using Pixels = Matrix<Point2d<double>, 1>;
using Rays = Matrix<Point3d<float>, 1>;

// What f returns with OpenCV, and so the kit's tables, set to one thread.
template <typename F>
auto onOneThread(F&& f)
{
    const int before = cv::getNumThreads();
    cv::setNumThreads(1);
    // f has to finish and hand over its result by value before the count is restored, so that none
    // of its work runs with the old setting.
    auto result = f();
    // Without this, later runs meant to be threaded would also use one thread and the comparisons
    // would prove nothing.
    cv::setNumThreads(before);
    return result;
}

// Compares bits, not values: a NaN matches the same NaN, while 0 and −0 differ. The sizes are
// tested first, so memcmp never reads past the shorter buffer.
template <typename T, int C>
bool sameBytes(const Matrix<T, C>& a, const Matrix<T, C>& b)
{
    return a.rows() == b.rows() && a.cols() == b.cols() && a.buffer().size() == b.buffer().size() &&
           std::memcmp(a.buffer().data(), b.buffer().data(), a.buffer().size() * sizeof(T)) == 0;
}

// The units from first up to, but not including, last, and the thread that ran them.
struct Piece {
    std::size_t first;
    std::size_t last;
    std::thread::id thread;
};

std::vector<Piece> piecesOf(std::size_t units, std::size_t unitElements)
{
    std::vector<Piece> pieces;
    std::mutex mutex;
    // The callback may run on several threads at once, hence the lock; pieces arrive in no fixed
    // order. Returning the vector relies on forEachPiece having finished all its calls.
    zb::detail::forEachPiece(units, unitElements, [&](std::size_t first, std::size_t last) {
        std::lock_guard<std::mutex> lock(mutex);
        pieces.push_back({first, last, std::this_thread::get_id()});
    });
    return pieces;
}

TEST(TableThreads, PiecesCoverEveryUnitOnceAndOneThreadGetsOnePass)
{
    struct Case {
        const char* name;
        std::size_t units;
        std::size_t unitElements;
        // Set where at most one piece is expected: 12 · 1000 elements are too few to share, and a
        // single row cannot be split however long it is. The other cases set no lower limit on the
        // number of pieces.
        bool small;
    } const cases[] = {
        {"no units", 0, 1280, true},
        {"one long row", 1, 1 << 20, true},
        {"a small table", 12, 1000, true},
        {"rows of an image", 720, 1280, false},
        {"elements of an image", 720 * 1280, 1, false},
        {"a number of rows that does not divide", 1001, 97, false},
        {"rows without columns", 5000, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Piece> pieces = piecesOf(c.units, c.unitElements);
        // Counts the visits to each unit, so a gap shows as 0 and an overlap as 2.
        std::vector<int> seen(c.units, 0);
        for (const Piece& p : pieces) {
            ASSERT_LT(p.first, p.last);
            // An assertion that ends the test, since a larger last would make the loop below write
            // past the end of seen.
            ASSERT_LE(p.last, c.units);
            for (std::size_t u = p.first; u < p.last; ++u) {
                ++seen[u];
            }
        }
        EXPECT_EQ(std::vector<int>(c.units, 1), seen);
        if (c.small) {
            EXPECT_LE(pieces.size(), 1u) << "too little work to hand out";
        }

        const std::vector<Piece> alone = onOneThread([&] { return piecesOf(c.units, c.unitElements); });
        // Zero units must give no call at all, whereas 5000 rows of zero columns still give one
        // call with the range 0 to 5000.
        if (c.units == 0) {
            EXPECT_TRUE(alone.empty());
            continue;
        }
        ASSERT_EQ(alone.size(), 1u);
        EXPECT_EQ(alone[0].first, 0u);
        EXPECT_EQ(alone[0].last, c.units);
        EXPECT_EQ(alone[0].thread, std::this_thread::get_id());
    }
}

Camera cameraOf(ProjectionModelType type, double hFov, double vFov, std::size_t width, std::size_t height)
{
    Camera c;
    c.setIntrinsic(Intrinsic(type, width, height, hFov, vFov));
    auto& variant = c.intrinsic().projectionModel().variant();
    // The pointer form of get returns null when the variant holds another model, so models other
    // than these two keep what the constructor gave them.
    if (auto* radial = boost::get<GenericRadialSymmetricProjection>(&variant)) {
        radial->setK(1, -0.05);
        radial->setK(2, 0.002);
    } else if (auto* asym = boost::get<GenericAsymmetricProjection>(&variant)) {
        asym->setL(0, 0.002);
        asym->setM(1, -0.003);
    }
    return c;
}

// A rectifying table of a whole image, pinhole view into the fisheye as hosts make it: the same
// bytes on all threads as on one, and each element the converter's pixel.
TEST(TableThreads, LookUpTableIsTheSameOnEveryNumberOfThreads)
{
    constexpr std::size_t kWidth = 320;
    constexpr std::size_t kHeight = 240;
    Pixels grid(kHeight, kWidth);
    for (std::size_t r = 0; r < kHeight; ++r) {
        for (std::size_t c = 0; c < kWidth; ++c) {
            // The matrix is indexed by row and column but the point holds x first: grid(1, 2) is
            // (2, 1).
            grid(r, c) = Point2d<double>{double(c), double(r)};
        }
    }
    const std::pair<ProjectionModelType, ProjectionModelType> pairs[] = {
        {ProjectionModelType::Perspective, ProjectionModelType::GenericRadialSymmetric},
        {ProjectionModelType::Perspective, ProjectionModelType::GenericAsymmetric},
        {ProjectionModelType::Equiangular, ProjectionModelType::Equirectangular},
    };
    for (const auto& [fromType, toType] : pairs) {
        SCOPED_TRACE(std::to_string(int(fromType)) + " into " + std::to_string(int(toType)));
        // Fields of view are in radians: about 92 by 69 degrees here, against 172 by 143 for the
        // target, which leaves room for the small turn set below.
        const Camera from = cameraOf(fromType, 1.6, 1.2, kWidth, kHeight);
        Camera to = cameraOf(toType, 3.0, 2.5, kWidth, kHeight);
        to.extrinsic().setRodrigues(types::Mat<double, 3, 1>{0.02, -0.1, 0});
        const Pixels threaded = makeLut(grid, from, to);
        const Pixels alone = onOneThread([&] { return makeLut(grid, from, to); });
        EXPECT_TRUE(sameBytes(threaded, alone));

        // The converter takes the target camera first, the reverse of makeLut's order; swapping
        // them would compare against the opposite mapping.
        CameraModelConverter converter(to, from);
        int differing = 0;
        for (std::size_t r = 0; r < kHeight; ++r) {
            for (std::size_t c = 0; c < kWidth; ++c) {
                const Point2d<double> expected = converter.convert(grid(r, c), 1.0);
                // Differences are counted rather than expected one by one, so a broken table gives
                // one failure instead of up to 76800.
                differing += std::memcmp(&threaded(r, c), &expected, sizeof expected) != 0;
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

TEST(TableThreads, RaysAreTheSameOnEveryNumberOfThreads)
{
    const ProjectionModelType types[] = {
        ProjectionModelType::EpipolarEquidistant, ProjectionModelType::Equiangular,
        ProjectionModelType::GenericAsymmetric,   ProjectionModelType::GenericRadialSymmetric,
        ProjectionModelType::Perspective,         ProjectionModelType::Equirectangular,
    };
    constexpr std::size_t kWidth = 200;
    constexpr std::size_t kHeight = 120;
    const Matrix<uint16_t, 1> distance(kHeight, kWidth, 1000);
    for (ProjectionModelType type : types) {
        SCOPED_TRACE(std::to_string(int(type)));
        const Camera camera =
            cameraOf(type, type == ProjectionModelType::Perspective ? 1.6 : 3.0, 2.0, kWidth, kHeight);
        Rays threaded;
        const Matrix<Point3d<float>, 1> cloud = calcPointcloud(distance, camera.intrinsic(), threaded);
        // A ray matrix of its own, empty like the first, so that this run has to make its rays
        // again rather than take over those of the threaded run.
        Rays alone;
        const Matrix<Point3d<float>, 1> aloneCloud =
            onOneThread([&] { return calcPointcloud(distance, camera.intrinsic(), alone); });
        EXPECT_TRUE(sameBytes(threaded, alone));
        EXPECT_TRUE(sameBytes(cloud, aloneCloud));

        // Each ray is the model's through the variant, pixel by pixel, in single precision.
        const Intrinsic& in = camera.intrinsic();
        // The parameters are rounded to float before any arithmetic. Computing in double and
        // rounding at the end could change the last bit, which the byte comparison would count as
        // a difference.
        const float fx = float(in.fx()), fy = float(in.fy()), cx = float(in.cx()), cy = float(in.cy());
        const float skew = float(in.skew());
        int differing = 0;
        for (std::size_t r = 0; r < kHeight; ++r) {
            for (std::size_t c = 0; c < kWidth; ++c) {
                // The row comes first because the skew term of the column needs yn: c = fx·xn +
                // skew·yn + cx, solved for xn.
                const float yn = (float(r) - cy) / fy;
                const Point3d<float> expected =
                    reprojectWith(in.projectionModel(), Point2d<float>{(float(c) - skew * yn - cx) / fx, yn});
                differing += std::memcmp(&threaded(r, c), &expected, sizeof expected) != 0;
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

}  // namespace
}  // namespace zb::calib
