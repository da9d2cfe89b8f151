#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "framework/input.h"
#include "framework/node.h"
#include "framework/property.h"
#include "imgproc/color_map.h"
#include "testing/stream_capture.h"

namespace zb {
// A matrix that views every second column of its buffer, which no kit operation makes.
template <typename T, int C>
struct TestAccess<types::Matrix<T, C>> {
    static types::Matrix<T, C> everySecondColumn(std::size_t rows, std::size_t cols)
    {
        types::Matrix<T, C> m;
        m.m_rows = rows;
        m.m_cols = cols;
        m.m_strideY = 2 * cols * C;
        m.m_strideX = 2 * C;
        m.m_offset = 0;
        m.m_continuous = false;
        m.m_buffer = typename types::Matrix<T, C>::BufferType(rows * cols * 2 * C);
        return m;
    }
};
}  // namespace zb

namespace {

using zb::imgproc::ColorMap;
using zb::imgproc::ColorMapType;
using Color = zb::types::Matrix<zb::uint8, 3>;

// A colour-map node with a sink on its output.
template <typename T>
struct Rig {
    Rig()
    {
        sink = zb::createInput<Color>(sinkNode, "in",
                                      [this](const std::shared_ptr<zb::Message<Color>>& m) { received.push_back(m); });
        node.output("dst")->connect(*sink);
    }
    ColorMap<T>& body() { return node.body(); }

    // Sends one image and gives what came out, or null.
    std::shared_ptr<zb::Message<Color>> convert(const cv::Mat& image, std::int64_t timestamp = 1)
    {
        zb::types::Matrix<T, 1> matrix(image.rows, image.cols);
        if (!image.empty())
            image.copyTo(zb::types::toCvMat(matrix));
        return convert(matrix, timestamp);
    }
    std::shared_ptr<zb::Message<Color>> convert(const zb::types::Matrix<T, 1>& matrix, std::int64_t timestamp = 1)
    {
        received.clear();
        node.input("src")->receive(zb::Message<zb::types::Matrix<T, 1>>::create(timestamp, matrix));
        return received.empty() ? nullptr : received.back();
    }

    zb::Node<ColorMap<T>> node;
    zb::NodeBase sinkNode;
    zb::Input<Color>* sink;
    std::vector<std::shared_ptr<zb::Message<Color>>> received;
};

// What the bare OpenCV calls make of the image over [lo, hi].
cv::Mat reference(const cv::Mat& image, double lo, double hi, bool equalize, int colormap)
{
    cv::Mat gray, color;
    const double alpha = 255.0 / (hi - lo);
    image.convertTo(gray, CV_8U, alpha, -lo * alpha);
    if (equalize)
        cv::equalizeHist(gray, gray);
    cv::applyColorMap(gray, color, colormap);
    return color;
}

// The colour image of the given 8-bit values, to check a conversion before the colour map.
cv::Mat colored(const std::vector<int>& gray, int colormap = zb::imgproc::Jet)
{
    cv::Mat g(1, static_cast<int>(gray.size()), CV_8U);
    for (std::size_t i = 0; i < gray.size(); ++i)
        g.at<uchar>(0, static_cast<int>(i)) = static_cast<uchar>(gray[i]);
    cv::Mat color;
    cv::applyColorMap(g, color, colormap);
    return color;
}

bool same(const cv::Mat& a, const cv::Mat& b)
{
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

template <typename T>
cv::Mat row(const std::vector<T>& values)
{
    return cv::Mat(values, true).reshape(1, 1);
}

template <typename T>
class ColorMapFamilyTest : public ::testing::Test {
};
using Family = ::testing::Types<zb::int8, zb::uint8, zb::int16, zb::uint16, zb::int32, float, double>;
TYPED_TEST_SUITE(ColorMapFamilyTest, Family);

// Every member gives, byte for byte, what the bare OpenCV calls give on the same data.
TYPED_TEST(ColorMapFamilyTest, MatchesTheBareOpenCvCalls)
{
    using T = TypeParam;
    Rig<T> rig;
    cv::Mat image(37, 53, cv::DataType<T>::type);
    cv::RNG rng(7);
    const double lowest = static_cast<double>(std::numeric_limits<T>::lowest());
    const double largest = static_cast<double>(std::numeric_limits<T>::max());
    const double spread = std::min(largest, 1000.0);
    rng.fill(image, cv::RNG::UNIFORM, std::max(lowest, -spread), spread);
    struct Case {
        double lo, hi;
        bool equalize;
        ColorMapType type;
    };
    const Case cases[] = {
        {std::max(lowest, -100.0), 100, false, zb::imgproc::Jet},
        {0, std::min(largest, 60.0), true, zb::imgproc::Hot},
        {std::max(lowest, -spread), spread, true, zb::imgproc::Parula},
        {10, 20, false, zb::imgproc::Autumn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi << " histogram " << c.equalize << " map " << c.type);
        rig.body().setRange(zb::types::Range<T>(static_cast<T>(c.lo), static_cast<T>(c.hi)));
        rig.body().setHistogramEqualizationEnabled(c.equalize);
        rig.body().setType(c.type);
        auto out = rig.convert(image, 99);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->timestamp(), 99);
        EXPECT_TRUE(same(zb::types::toCvMat(out->m_data), reference(image, c.lo, c.hi, c.equalize, c.type)));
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
    auto out = rig.convert(row(std::vector<T>{std::numeric_limits<T>::lowest(), std::numeric_limits<T>::max()}));
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(same(zb::types::toCvMat(out->m_data), colored({0, 255})));
    if (std::is_signed_v<T>) {
        out = rig.convert(row(std::vector<T>{T(0)}));
        ASSERT_NE(out, nullptr);
        const cv::Mat zero = zb::types::toCvMat(out->m_data);
        EXPECT_TRUE(same(zero, colored({128})) || same(zero, colored({127})));
    }
}

TEST(ColorMapTest, ValueTablesBeforeTheColourMap)
{
    {
        Rig<zb::uint16> rig;
        auto out = rig.convert(row(std::vector<zb::uint16>{0, 128, 129, 257, 32767, 32768, 65535}));
        EXPECT_TRUE(same(zb::types::toCvMat(out->m_data), colored({0, 0, 1, 1, 127, 128, 255})));
    }
    {
        Rig<zb::int16> rig;
        auto out = rig.convert(row(std::vector<zb::int16>{-32768, -1, 0, 32767}));
        EXPECT_TRUE(same(zb::types::toCvMat(out->m_data), colored({0, 127, 128, 255})));
    }
    {
        Rig<zb::uint8> rig;
        rig.body().setRange({10, 60});
        auto out = rig.convert(row(std::vector<zb::uint8>{0, 10, 11, 60, 61}));
        EXPECT_TRUE(same(zb::types::toCvMat(out->m_data), colored({0, 0, 5, 255, 255})));
    }
    {
        Rig<zb::int32> rig;
        auto out = rig.convert(row(std::vector<zb::int32>{0, std::numeric_limits<zb::int32>::lowest(),
                                                          std::numeric_limits<zb::int32>::max()}));
        EXPECT_TRUE(same(zb::types::toCvMat(out->m_data), colored({128, 0, 255})));
    }
    {
        Rig<float> rig;
        auto out = rig.convert(row(std::vector<float>{0.0f, -1e30f, 1e30f, 12345.0f}));
        const cv::Mat got = zb::types::toCvMat(out->m_data);
        for (int c = 0; c < 4; ++c) {
            const cv::Mat px = got.colRange(c, c + 1);
            EXPECT_TRUE(same(px, colored({127})) || same(px, colored({128}))) << "column " << c;
        }
        EXPECT_TRUE(same(got.colRange(0, 1), colored({128})));
    }
    {
        // Wider than a double can hold, and a scale below single precision's range.
        Rig<double> rig;
        auto out = rig.convert(row(std::vector<double>{0.0, std::numeric_limits<double>::lowest(),
                                                       std::numeric_limits<double>::max(), -1e308, 1e308}));
        EXPECT_TRUE(same(zb::types::toCvMat(out->m_data), colored({128, 0, 255, 57, 198})));
    }
}

TEST(ColorMapTest, InvertedAndDegenerateRanges)
{
    Rig<zb::int16> rig;
    rig.body().setRange({100, 0});  // stored as given: the image is inverted
    auto out = rig.convert(row(std::vector<zb::int16>{100, 0, 50}));
    EXPECT_TRUE(same(zb::types::toCvMat(out->m_data), colored({0, 255, 128})));

    rig.body().setRange({5, 5});
    out = rig.convert(row(std::vector<zb::int16>{4, 5, 6}));
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(same(zb::types::toCvMat(out->m_data), colored({0, 0, 255})));

    Rig<float> real;
    for (auto range : {zb::types::Range<float>(std::nanf(""), 1.0f), zb::types::Range<float>(0.0f, INFINITY)}) {
        real.body().setRange(range);
        out = real.convert(row(std::vector<float>{0.0f, 0.5f, 1.0f}));
        ASSERT_NE(out, nullptr);
        EXPECT_TRUE(same(zb::types::toCvMat(out->m_data), colored({0, 0, 0})));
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
        auto first = rig.convert(a);
        auto second = rig.convert(b);
        EXPECT_TRUE(same(zb::types::toCvMat(first->m_data), zb::types::toCvMat(second->m_data))) << flag;
    }
}

TEST(ColorMapTest, FailuresArePrintedAndNothingIsSent)
{
    Rig<zb::uint16> rig;
    const cv::Mat image(2, 3, CV_16U, cv::Scalar(7));
    const std::string prefix = "Input src: Exception occured in callback function: ";
    struct Case {
        std::string name;
        std::function<std::shared_ptr<zb::Message<Color>>()> send;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"type 13",
         [&] {
             rig.body().setType(static_cast<ColorMapType>(13));
             return rig.convert(image);
         },
         "unknown colormap type"},
        {"type -1",
         [&] {
             rig.body().setType(static_cast<ColorMapType>(-1));
             return rig.convert(image);
         },
         "unknown colormap type"},
        {"empty image",
         [&] {
             rig.body().setType(zb::imgproc::Bone);
             return rig.convert(zb::types::Matrix<zb::uint16, 1>());
         },
         "Stride x must be equal to the number of channels. Clone matrix first."},
        {"stride 2",
         [&] { return rig.convert(zb::TestAccess<zb::types::Matrix<zb::uint16, 1>>::everySecondColumn(2, 3)); },
         "Stride x must be equal to the number of channels. Clone matrix first."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zb::testing::StreamCapture capture;
        EXPECT_EQ(c.send(), nullptr);
        EXPECT_EQ(capture.outLines(), std::vector<std::string>{prefix + c.text});
    }
    // A valid type again, and the next image goes through.
    rig.body().setType(zb::imgproc::Ocean);
    auto out = rig.convert(image, 5);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(same(zb::types::toCvMat(out->m_data), reference(image, 0, 65535, false, zb::imgproc::Ocean)));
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
        min->value()->fromString("21");
        FAIL() << "no exception";
    } catch (const std::range_error& e) {
        EXPECT_STREQ(e.what(), "Min must be less than max.");
    }
    EXPECT_EQ(rig.body().range().min(), -20);
    EXPECT_EQ(rig.body().range().max(), 20);
    EXPECT_EQ(rig.node.property("histogram")->value()->toString(), "0");
}

TEST(ColorMapTest, OutputIsBlueGreenRedAsOpenCvWritesIt)
{
    Rig<zb::uint8> rig;
    auto out = rig.convert(row(std::vector<zb::uint8>{0, 255}));
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->m_data.rows(), 1u);
    ASSERT_EQ(out->m_data.cols(), 2u);
    // Jet starts dark blue and ends dark red.
    const zb::uint8* first = &out->m_data(0, 0);
    const zb::uint8* last = &out->m_data(0, 1);
    EXPECT_GT(first[0], 100);
    EXPECT_EQ(first[2], 0);
    EXPECT_GT(last[2], 100);
    EXPECT_EQ(last[0], 0);
}

}  // namespace
