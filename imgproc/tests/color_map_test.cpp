/*
 * Runs ColorMap nodes inside a rig and compares the colour images they send, byte for byte, with
 * images made by bare OpenCV calls. The convert helpers clear the sink, send one image to src and
 * hand back the message that reached dst, or null when the node refused it. The typed suite
 * crosses seven element types with the images of testImage and the ranges of rangesFor, while the
 * plain tests pin down hand-worked levels, failures, assignment, properties and gapped rows.
 * Settings stay on a rig between conversions, so several tests depend on the order of their steps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "framework/input.h"
#include "framework/node.h"
#include "framework/property.h"
#include "imgproc/color_map.h"
#include "imgproc/tests/color_map_reference.h"
#include "testing/node_rig.h"
#include "testing/stream_capture.h"

namespace zb {
// Layouts that no kit operation makes: every second column, and rows with a gap after them.
template <typename T, int C>
struct TestAccess<types::Matrix<T, C>> {
    // Strides count elements, not bytes, and strideY must be at least cols * strideX or the rows
    // would overlap. The buffer takes rows * strideY elements, so even the last row has its gap.
    static types::Matrix<T, C> strided(std::size_t rows, std::size_t cols, std::size_t strideY, std::size_t strideX)
    {
        types::Matrix<T, C> m;
        m.m_rows = rows;
        m.m_cols = cols;
        m.m_strideY = strideY;
        m.m_strideX = strideX;
        m.m_offset = 0;
        m.m_continuous = false;
        m.m_buffer = typename types::Matrix<T, C>::BufferType(rows * strideY);
        return m;
    }
    // Pixels lie two apart: 2 x 3 with one channel gives strideX 2, strideY 6 and a buffer of 12.
    // A column stride other than C is what the node must refuse.
    static types::Matrix<T, C> everySecondColumn(std::size_t rows, std::size_t cols)
    {
        return strided(rows, cols, 2 * cols * C, 2 * C);
    }
};
}  // namespace zb

namespace {

using zb::imgproc::ColorMap;
using zb::imgproc::ColorMapType;
using zb::imgproc::testing::coloured;
using zb::imgproc::testing::reference;
using zb::imgproc::testing::same;
using Color = zb::types::Matrix<zb::uint8, 3>;

template <typename T>
using Rig = zb::testing::BodyRig<ColorMap<T>>;

// Sends one image and gives what came out, or null.
template <typename T>
std::shared_ptr<zb::Message<Color>> convert(Rig<T>& rig, const zb::types::Matrix<T, 1>& matrix,
                                            std::int64_t timestamp = 1)
{
    auto& out = rig.template sink<Color>("dst");
    // Without clearing, a refused image would return the message of the conversion before it
    // instead of null.
    out.clear();
    rig.send("src", timestamp, matrix);
    return out.last();
}
// The image must already be one channel of T, since copyTo converts nothing. The copy lands in
// matrix because toCvMat gives a view of its buffer with the same size and type.
template <typename T>
std::shared_ptr<zb::Message<Color>> convert(Rig<T>& rig, const cv::Mat& image, std::int64_t timestamp = 1)
{
    zb::types::Matrix<T, 1> matrix(image.rows, image.cols);
    if (!image.empty())
        image.copyTo(zb::types::toCvMat(matrix));
    return convert(rig, matrix, timestamp);
}

// The message must not be null, and should be kept while the result is in use, as toCvMat views
// the matrix's pixels.
cv::Mat pixels(const std::shared_ptr<zb::Message<Color>>& message)
{
    return zb::types::toCvMat(message->m_data);
}

// The vector becomes an N x 1 matrix, which reshape turns into one channel and one row. Passing
// true copies the values, so a temporary vector may be given.
template <typename T>
cv::Mat row(const std::vector<T>& values)
{
    return cv::Mat(values, true).reshape(1, 1);
}

template <typename T>
constexpr bool kEveryValue = std::is_integral_v<T> && sizeof(T) <= 2;

// For the 8- and 16-bit types every value once, in order, then more values crowded towards the
// low end so that equalisation has a histogram to flatten. For the others, values drawn over
// a few thousand around 0 after the awkward ones: the ends of the type, and for floating point
// NaN, infinities, a subnormal and -0.
template <typename T>
cv::Mat testImage()
{
    const int depth = cv::DataType<T>::depth;
    const double lowest = static_cast<double>(std::numeric_limits<T>::lowest());
    cv::RNG rng(11);
    if constexpr (kEveryValue<T>) {
        const int count = 1 << (8 * sizeof(T));
        const int cols = 256;
        // Integer division, left to right: 16 bits give 65536 / 256 * 7 / 6 = 298 rows, of which
        // 256 hold each value once and 42 hold crowded ones. 8 bits give 7 / 6 = 1 row, which the
        // 256 values fill.
        const int rows = count / cols * 7 / 6;
        cv::Mat image(rows, cols, depth);
        T* p = image.ptr<T>();
        for (int i = 0; i < rows * cols; ++i) {
            // Cubing a number in [0, 1) pulls it towards 0: 0.5 becomes 0.125, which for 16 bits
            // lands 8191 steps above the lowest value instead of near the middle.
            const double crowded = std::pow(rng.uniform(0.0, 1.0), 3) * (count - 1);
            p[i] = static_cast<T>(lowest + (i < count ? i : std::floor(crowded)));
        }
        return image;
    } else {
        cv::Mat image(64, 80, depth);
        rng.fill(image, cv::RNG::UNIFORM, -3000, 3000);
        std::vector<T> awkward = {std::numeric_limits<T>::lowest(), std::numeric_limits<T>::max(), T(0), T(1), T(-1)};
        if constexpr (std::is_floating_point_v<T>) {
            for (T v : {std::numeric_limits<T>::quiet_NaN(), std::numeric_limits<T>::infinity(),
                        -std::numeric_limits<T>::infinity(), std::numeric_limits<T>::denorm_min(), T(-0.0), T(0.5),
                        T(1e30), T(-1e30)})
                awkward.push_back(v);
        }
        for (std::size_t i = 0; i < awkward.size(); ++i)
            image.at<T>(0, static_cast<int>(i)) = awkward[i];
        return image;
    }
}

// Ends are kept as double, which holds the limits of all seven types exactly; the test casts them
// to T before use.
struct RangeCase {
    const char* name;
    double lo, hi;
};

// Ranges worth trying for T: ordinary, inverted and equal ends for every type; for floating point
// also those whose map is not a number and those that the kit converts in double.
template <typename T>
std::vector<RangeCase> rangesFor()
{
    const double lowest = static_cast<double>(std::numeric_limits<T>::lowest());
    const double largest = static_cast<double>(std::numeric_limits<T>::max());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<RangeCase> ranges = {
        {"default", lowest, largest},
        {"ordinary", 10, 60},
        {"inverted", 60, 10},
        {"equal ends", 5, 5},
        {"both at lowest", lowest, lowest},
        {"both at largest", largest, largest},
    };
    if constexpr (std::is_signed_v<T>)
        ranges.push_back({"around zero", -100, 100});
    if constexpr (sizeof(T) == 2)
        ranges.push_back({"distance-like", 500, 8000});
    // NaN and infinity are confined to floating point because casting them to an integer type is
    // undefined behaviour.
    if constexpr (std::is_floating_point_v<T>) {
        ranges.push_back({"fractional", -0.75, 0.5});
        ranges.push_back({"NaN minimum", nan, 1});
        ranges.push_back({"NaN maximum", 0, nan});
        ranges.push_back({"NaN ends", nan, nan});
        ranges.push_back({"infinite maximum", 0, inf});
        ranges.push_back({"infinite ends", -inf, inf});
    }
    // 255 / 1e-38 is about 2.55e40, beyond the largest float, which is near 3.4e38.
    if constexpr (std::is_same_v<T, float>)
        ranges.push_back({"scale beyond single precision", 0, 1e-38});
    // The first scale, 255 / 2e300, is about 1.3e-298, far below the smallest normal float; the
    // second, 255 / 1e-300, is 2.55e302, far above the largest.
    if constexpr (std::is_same_v<T, double>) {
        ranges.push_back({"scale below single precision", -1e300, 1e300});
        ranges.push_back({"scale beyond single precision", 0, 1e-300});
    }
    return ranges;
}

template <typename T>
class ColorMapFamilyTest : public ::testing::Test {
};
using Family = ::testing::Types<zb::int8, zb::uint8, zb::int16, zb::uint16, zb::int32, float, double>;
TYPED_TEST_SUITE(ColorMapFamilyTest, Family);

// Every member, every colour map and every range worth trying, with and without equalisation,
// gives byte for byte what the bare OpenCV calls give, in red-green-blue.
TYPED_TEST(ColorMapFamilyTest, MatchesTheBareOpenCvCalls)
{
    using T = TypeParam;
    Rig<T> rig;
    const cv::Mat image = testImage<T>();
    for (const RangeCase& range : rangesFor<T>()) {
        // The ends as the node stores them.
        const T lo = static_cast<T>(range.lo);
        const T hi = static_cast<T>(range.hi);
        rig.body().setRange(zb::types::Range<T>(lo, hi));
        for (bool equalize : {false, true}) {
            rig.body().setHistogramEqualizationEnabled(equalize);
            // The loop needs the enumerators from Autumn to Parula to be consecutive and equal to
            // OpenCV's numbers, since the same map goes to setType and to reference.
            for (int map = zb::imgproc::Autumn; map <= zb::imgproc::Parula; ++map) {
                // The unary plus turns 8-bit ends into int, so they print as numbers and not as
                // characters.
                SCOPED_TRACE(testing::Message() << range.name << " " << +lo << ".." << +hi << ", histogram " << equalize
                                                << ", map " << map);
                rig.body().setType(static_cast<ColorMapType>(map));
                auto out = convert(rig, image, 99);
                ASSERT_NE(out, nullptr);
                EXPECT_EQ(out->timestamp(), 99);
                EXPECT_TRUE(same(pixels(out), reference(image, lo, hi, equalize, map)));
            }
        }
    }
}

// The default ranges map their two ends onto 0 and 255, and zero near the middle.
TYPED_TEST(ColorMapFamilyTest, DefaultRangeSpansTheType)
{
    using T = TypeParam;
    Rig<T> rig;
    EXPECT_EQ(rig.body().type(), zb::imgproc::Jet);
    const auto range = rig.body().range();
    EXPECT_EQ(range.min(), std::numeric_limits<T>::lowest());
    EXPECT_EQ(range.max(), std::numeric_limits<T>::max());
    auto out = convert(rig, row(std::vector<T>{std::numeric_limits<T>::lowest(), std::numeric_limits<T>::max()}));
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(same(pixels(out), coloured({0, 255})));
    if (std::is_signed_v<T>) {
        out = convert(rig, row(std::vector<T>{T(0)}));
        ASSERT_NE(out, nullptr);
        const cv::Mat zero = pixels(out);
        // Zero may fall on or beside 127.5, so either neighbour is accepted; int8 gives 128, since
        // its scale is 1 and its offset 128.
        EXPECT_TRUE(same(zero, coloured({128})) || same(zero, coloured({127})));
    }
}

TEST(ColorMapTest, ValueTablesBeforeTheColourMap)
{
    {
        Rig<zb::uint16> rig;
        // The scale is 255 / 65535 = 1 / 257. 128 / 257 = 0.498 rounds to 0 and 129 / 257 = 0.502
        // to 1; 32767 and 32768 straddle 127.5 in the same way.
        auto out = convert(rig, row(std::vector<zb::uint16>{0, 128, 129, 257, 32767, 32768, 65535}));
        EXPECT_TRUE(same(pixels(out), coloured({0, 0, 1, 1, 127, 128, 255})));
    }
    {
        Rig<zb::int16> rig;
        auto out = convert(rig, row(std::vector<zb::int16>{-32768, -1, 0, 32767}));
        EXPECT_TRUE(same(pixels(out), coloured({0, 127, 128, 255})));
    }
    {
        Rig<zb::uint8> rig;
        rig.body().setRange({10, 60});
        // The scale is 255 / 50 = 5.1, so 11 gives 5.1 and rounds to 5. 0 would give -51 and 61
        // would give 260.1; both are clamped.
        auto out = convert(rig, row(std::vector<zb::uint8>{0, 10, 11, 60, 61}));
        EXPECT_TRUE(same(pixels(out), coloured({0, 0, 5, 255, 255})));
    }
    {
        Rig<zb::int32> rig;
        auto out = convert(rig, row(std::vector<zb::int32>{0, std::numeric_limits<zb::int32>::lowest(),
                                                           std::numeric_limits<zb::int32>::max()}));
        EXPECT_TRUE(same(pixels(out), coloured({128, 0, 255})));
    }
    {
        Rig<float> rig;
        // The range spans about 6.8e38, so even 1e30 moves the level less than a millionth from
        // 127.5, and either neighbour is accepted.
        auto out = convert(rig, row(std::vector<float>{0.0f, -1e30f, 1e30f, 12345.0f}));
        const cv::Mat got = pixels(out);
        for (int c = 0; c < 4; ++c) {
            const cv::Mat px = got.colRange(c, c + 1);
            EXPECT_TRUE(same(px, coloured({127})) || same(px, coloured({128}))) << "column " << c;
        }
        // Zero sits exactly on 127.5, and OpenCV rounds a tie to the even level, 128.
        EXPECT_TRUE(same(got.colRange(0, 1), coloured({128})));
    }
    {
        // Wider than a double can hold, and a scale below single precision's range.
        Rig<double> rig;
        // The scale is about 127.5 / 1.8e308 = 7.09e-307, so 1e308 moves the level by 70.9: 127.5
        // - 70.9 = 56.6 gives 57 and 127.5 + 70.9 = 198.4 gives 198.
        auto out = convert(rig, row(std::vector<double>{0.0, std::numeric_limits<double>::lowest(),
                                                        std::numeric_limits<double>::max(), -1e308, 1e308}));
        EXPECT_TRUE(same(pixels(out), coloured({128, 0, 255, 57, 198})));
    }
}

// However far beyond the range a value lies, infinities included, it takes the colour of the end
// it lies beyond; NaN takes the colour of the minimum.
TEST(ColorMapTest, ValuesFarBeyondTheRangeTakeTheColourOfTheirEnd)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The argument zero is passed only for its type; levels are the grey levels expected before
    // equalisation, one for each value.
    auto check = [](auto zero, const char* name, double lo, double hi, const std::vector<double>& values,
                    const std::vector<int>& levels) {
        using T = decltype(zero);
        SCOPED_TRACE(name);
        Rig<T> rig;
        if (lo == lo)  // NaN: the default range
            rig.body().setRange({static_cast<T>(lo), static_cast<T>(hi)});
        const std::vector<T> image(values.begin(), values.end());
        for (bool equalize : {false, true}) {
            rig.body().setHistogramEqualizationEnabled(equalize);
            auto out = convert(rig, row(image));
            ASSERT_NE(out, nullptr);
            cv::Mat gray;
            // The expected levels go through OpenCV's equalisation when the flag is on, so one
            // list serves both settings.
            row(levels).convertTo(gray, CV_8U);
            if (equalize)
                cv::equalizeHist(gray, gray);
            EXPECT_TRUE(same(pixels(out), zb::imgproc::testing::colourOf(gray, zb::imgproc::Jet)))
                << "histogram " << equalize;
        }
    };
    // 3000 is the maximum itself and 0 the minimum. 1e25 scales to 8.5e23, more than a 32-bit
    // integer holds, so rounding and saturating alone would not settle its level.
    const std::vector<double> far = {3000, 5000, 1e8, 1e10, 1e25, inf, 0, -5000, -1e25, -inf, nan};
    const std::vector<int> clamped = {255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0};
    // Values above 3000 now lie beyond the minimum and take 0, those below 0 take 255, but NaN
    // stays 0 and is not turned round.
    const std::vector<int> inverted = {0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0};
    check(float(), "32F, 0 to 3000", 0, 3000, far, clamped);
    check(double(), "64F, 0 to 3000", 0, 3000, far, clamped);
    check(float(), "32F, 3000 to 0", 3000, 0, far, inverted);
    check(double(), "64F, 3000 to 0", 3000, 0, far, inverted);
    check(float(), "32F, default range", nan, nan, {inf, -inf, nan}, {255, 0, 0});
    check(double(), "64F, default range", nan, nan, {inf, -inf, nan}, {255, 0, 0});
    check(zb::int32(), "32S, 0 to 10", 0, 10, {10, 2e9, 0, -2e9}, {255, 255, 0, 0});
}

TEST(ColorMapTest, InvertedAndDegenerateRanges)
{
    Rig<zb::int16> rig;
    rig.body().setRange({100, 0});  // stored as given: the image is inverted
    // The scale is -2.55 and the offset 255: 100 gives 0, 0 gives 255 and 50 gives 127.5, which
    // rounds to 128.
    auto out = convert(rig, row(std::vector<zb::int16>{100, 0, 50}));
    EXPECT_TRUE(same(pixels(out), coloured({0, 255, 128})));

    rig.body().setRange({5, 5});
    // Equal ends leave no slope, so the range acts as a threshold: 5 itself gets 0 and only a
    // larger value 255.
    out = convert(rig, row(std::vector<zb::int16>{4, 5, 6}));
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(same(pixels(out), coloured({0, 0, 255})));

    Rig<float> real;
    for (auto range : {zb::types::Range<float>(std::nanf(""), 1.0f), zb::types::Range<float>(0.0f, INFINITY)}) {
        real.body().setRange(range);
        out = convert(real, row(std::vector<float>{0.0f, 0.5f, 1.0f}));
        ASSERT_NE(out, nullptr);
        EXPECT_TRUE(same(pixels(out), coloured({0, 0, 0})));
    }
}

TEST(ColorMapTest, HistogramSeesClampedValues)
{
    Rig<zb::uint16> rig;
    rig.body().setRange({0, 1000});
    cv::Mat a(8, 8, CV_16U), b;
    cv::randu(a, 0, 1000);
    a.at<zb::uint16>(0, 0) = 1000;
    b = a.clone();
    b.at<zb::uint16>(0, 0) = 60000;  // above the maximum: clamped before equalisation
    for (bool flag : {false, true}) {
        rig.node.property("histogram")->value()->fromString(flag ? "1" : "0");
        auto first = convert(rig, a);
        // Both first pixels reach level 255, so the histograms agree; counted before clamping, the
        // odd pixel could shift the levels of the others.
        auto second = convert(rig, b);
        EXPECT_TRUE(same(pixels(first), pixels(second))) << flag;
    }
}

TEST(ColorMapTest, FailuresArePrintedAndNothingIsSent)
{
    Rig<zb::uint16> rig;
    const cv::Mat image(2, 3, CV_16U, cv::Scalar(7));
    const std::string prefix = "Input src: Exception occured in callback function: ";
    // The member send is a function so that the setting change and the conversion run inside the
    // capture, not while the table is built.
    struct Case {
        std::string name;
        std::function<std::shared_ptr<zb::Message<Color>>()> send;
        std::string text;
    };
    // The order matters: the third case puts back a valid type and the fourth relies on it, so
    // that both fail for their stride and not for the type.
    const std::vector<Case> cases = {
        {"type 13",
         [&] {
             rig.body().setType(static_cast<ColorMapType>(13));
             return convert(rig, image);
         },
         "unknown colormap type"},
        {"type -1",
         [&] {
             rig.body().setType(static_cast<ColorMapType>(-1));
             return convert(rig, image);
         },
         "unknown colormap type"},
        {"empty image",
         [&] {
             rig.body().setType(zb::imgproc::Bone);
             return convert(rig, zb::types::Matrix<zb::uint16, 1>());
         },
         "Stride x must be equal to the number of channels. Clone matrix first."},
        {"stride 2",
         [&] { return convert(rig, zb::TestAccess<zb::types::Matrix<zb::uint16, 1>>::everySecondColumn(2, 3)); },
         "Stride x must be equal to the number of channels. Clone matrix first."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zb::testing::StreamCapture capture;
        EXPECT_EQ(c.send(), nullptr);
        EXPECT_EQ(capture.outLines(), std::vector<std::string>{prefix + c.text});
    }
    // An image with rows but no columns, or columns but no rows: OpenCV's colour map refuses it.
    for (auto size : {std::pair<std::size_t, std::size_t>{0, 4}, {4, 0}}) {
        SCOPED_TRACE(testing::Message() << size.first << " x " << size.second);
        zb::testing::StreamCapture capture;
        EXPECT_EQ(convert(rig, zb::types::Matrix<zb::uint16, 1>(size.first, size.second)), nullptr);
        ASSERT_FALSE(capture.outLines().empty());
        // With position 0, rfind can match only at the start, so this checks how the line begins;
        // the rest of OpenCV's message is left open.
        EXPECT_EQ(capture.outLines().front().rfind(prefix + "OpenCV", 0), 0u) << capture.out();
    }
    // A valid type again, and the next image goes through.
    rig.body().setType(zb::imgproc::Ocean);
    auto out = convert(rig, image, 5);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(same(pixels(out), reference(image, 0, 65535, false, zb::imgproc::Ocean)));
}

// Assigning one body to another hands over its settings, not its output: images sent to the
// assigned node still leave through that node's own output, also once the other node is gone.
static_assert(!std::is_copy_constructible_v<ColorMap<zb::uint16>>);
TEST(ColorMapTest, AssignmentTakesTheSettingsAndKeepsItsOwnOutput)
{
    const cv::Mat image = testImage<zb::uint16>();
    for (bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        Rig<zb::uint16> rig;
        auto other = std::make_unique<Rig<zb::uint16>>();
        other->body().setRange({100, 9000});
        other->body().setType(zb::imgproc::Hot);
        other->body().setHistogramEqualizationEnabled(true);
        auto& othersOutput = other->sink<Color>("dst");
        if (move)
            rig.body() = std::move(other->body());
        else
            rig.body() = other->body();
        const cv::Mat expected = reference(image, 100, 9000, true, zb::imgproc::Hot);
        auto out = convert(rig, image);
        ASSERT_NE(out, nullptr);
        EXPECT_TRUE(same(pixels(out), expected));
        // Checked before reset, because the sink belongs to the other rig and this reference ends
        // with it.
        EXPECT_TRUE(othersOutput.empty());
        other.reset();
        // A node still sending through the other's output would now use a destroyed object.
        out = convert(rig, image);
        ASSERT_NE(out, nullptr);
        EXPECT_TRUE(same(pixels(out), expected));
    }
}

TEST(ColorMapTest, PropertiesReadAndRefuseTheRange)
{
    Rig<zb::int8> rig;
    auto* min = rig.node.property("min");
    auto* max = rig.node.property("max");
    ASSERT_NE(min, nullptr);
    ASSERT_NE(max, nullptr);
    EXPECT_EQ(min->value()->valueType(), zb::Number);
    EXPECT_EQ(min->value()->toString(), "-128");
    EXPECT_EQ(max->value()->toString(), "127");
    max->value()->fromString("20");
    min->value()->fromString("-20");
    try {
        // 21 exceeds the maximum of 20. The property refuses it, although setRange stores inverted
        // ends as given.
        min->value()->fromString("21");
        FAIL() << "no exception";
    } catch (const std::range_error& e) {
        EXPECT_STREQ(e.what(), "Min must be less than max.");
    }
    EXPECT_EQ(rig.body().range().min(), -20);
    EXPECT_EQ(rig.body().range().max(), 20);
    EXPECT_EQ(rig.node.property("histogram")->value()->toString(), "0");
}

TEST(ColorMapTest, OutputIsRedGreenBlueLikeEveryColourImage)
{
    Rig<zb::uint8> rig;
    auto out = convert(rig, row(std::vector<zb::uint8>{0, 255}));
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->m_data.rows(), 1u);
    ASSERT_EQ(out->m_data.cols(), 2u);
    // Jet starts dark blue and ends dark red.
    const zb::uint8* first = &out->m_data(0, 0);
    const zb::uint8* last = &out->m_data(0, 1);
    // With red and blue swapped, the first pixel would have red above 100 and blue 0, and these
    // checks would fail.
    EXPECT_EQ(first[0], 0);
    EXPECT_GT(first[2], 100);
    EXPECT_GT(last[0], 100);
    EXPECT_EQ(last[2], 0);
}

// Each change reaches the next image, and an image already sent keeps its colours.
TEST(ColorMapTest, ChangedSettingTakesEffectOnTheNextImage)
{
    Rig<zb::uint16> rig;
    const cv::Mat image = testImage<zb::uint16>();
    // These three helpers change nothing themselves: each returns a function that a step runs
    // later. They refer to rig, and the texts are literals, so the kept pointers stay valid.
    auto property = [&](const char* name, const char* value) {
        return [&rig, name, value] { rig.node.property(name)->value()->fromString(value); };
    };
    auto range = [&](zb::uint16 lo, zb::uint16 hi) { return [&rig, lo, hi] { rig.body().setRange({lo, hi}); }; };
    auto type = [&](ColorMapType map) { return [&rig, map] { rig.body().setType(map); }; };
    // The last four members are the settings in force after change has run, including those set by
    // earlier steps.
    struct Step {
        const char* name;
        std::function<void()> change;
        double lo, hi;
        bool equalize;
        int map;
    };
    // Each step changes one kind of setting and builds on the ones before, so reordering them
    // needs new expected values. The eighth returns to 300..9000 under Bone, a range first met
    // under Jet and Hot.
    const Step steps[] = {
        {"max", property("max", "9000"), 0, 9000, false, zb::imgproc::Jet},
        {"min", property("min", "300"), 300, 9000, false, zb::imgproc::Jet},
        {"type", type(zb::imgproc::Hot), 300, 9000, false, zb::imgproc::Hot},
        {"histogram on", property("histogram", "1"), 300, 9000, true, zb::imgproc::Hot},
        {"range while equalising", range(1000, 2000), 1000, 2000, true, zb::imgproc::Hot},
        {"type while equalising", type(zb::imgproc::Bone), 1000, 2000, true, zb::imgproc::Bone},
        {"histogram off", property("histogram", "0"), 1000, 2000, false, zb::imgproc::Bone},
        {"an earlier range again", range(300, 9000), 300, 9000, false, zb::imgproc::Bone},
        {"inverted", range(9000, 300), 9000, 300, false, zb::imgproc::Bone},
    };
    auto before = convert(rig, image);
    ASSERT_NE(before, nullptr);
    cv::Mat expectedBefore = reference(image, 0, 65535, false, zb::imgproc::Jet);
    EXPECT_TRUE(same(pixels(before), expectedBefore));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        auto after = convert(rig, image);
        ASSERT_NE(after, nullptr);
        const cv::Mat expected = reference(image, step.lo, step.hi, step.equalize, step.map);
        EXPECT_TRUE(same(pixels(after), expected));
        // The earlier message is read again after the next conversion: were its buffer reused, its
        // colours would have changed.
        EXPECT_TRUE(same(pixels(before), expectedBefore));
        before = after;
        expectedBefore = expected;
    }
}

// Rows that do not follow each other in the buffer are read row by row, on one thread or split
// across several.
TEST(ColorMapTest, RowsWithGapsBetweenThem)
{
    auto check = [](auto zero, int rows, int cols) {
        using T = decltype(zero);
        Rig<T> rig;
        rig.body().setRange({T(10), T(200)});
        // Each row is followed by 5 unused elements, while strideX stays 1, which the node needs
        // to accept the image.
        auto matrix = zb::TestAccess<zb::types::Matrix<T, 1>>::strided(rows, cols, cols + 5, 1);
        cv::Mat image(rows, cols, cv::DataType<T>::type);
        cv::randu(image, 0, 255);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                matrix(r, c) = image.at<T>(r, c);
        for (bool equalize : {false, true}) {
            SCOPED_TRACE(testing::Message() << rows << " x " << cols << ", histogram " << equalize);
            rig.body().setHistogramEqualizationEnabled(equalize);
            auto out = convert(rig, matrix);
            ASSERT_NE(out, nullptr);
            EXPECT_TRUE(same(pixels(out), reference(image, 10, 200, equalize, zb::imgproc::Jet)));
        }
    };
    check(zb::uint16(), 5, 7);
    check(zb::uint16(), 300, 256);
    check(float(), 300, 256);
}

}  // namespace
