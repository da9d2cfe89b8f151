#include "imgproc/color_map.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include "framework/node.h"
#include "framework/parallel_pieces.h"
#include "framework/property.h"

namespace zb {

namespace imgproc {

namespace detail {

// A colour as its bytes red, green, blue in memory order and a fourth byte 0, so that one load
// fetches a pixel.
using Rgbx = std::uint32_t;

// 8-bit level of every input value (indexed by value − lowest) over one range.
struct LevelTable {
    double lo;
    double hi;
    std::vector<uint8> levels;
};

// Colour of every input value (indexed by value − lowest) over one range and one colour map.
struct ColourTable {
    double lo;
    double hi;
    int code;
    std::vector<Rgbx> colours;
};

}  // namespace detail

namespace {

using detail::Rgbx;

constexpr int kColormapCount = static_cast<int>(Parula) + 1;

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr bool kLittleEndian = false;
#else
constexpr bool kLittleEndian = true;
#endif

int toCvColormap(ColorMapType type)
{
    const auto code = static_cast<std::uint32_t>(type);
    if (code > static_cast<std::uint32_t>(Parula))
        throw std::logic_error("unknown colormap type");
    return static_cast<int>(code);
}

// Scale and offset of the map that sends lo to 0 and hi to 255.
void linearMap(double lo, double hi, double& alpha, double& beta)
{
    double width = hi - lo;
    if (std::isinf(width) && std::isfinite(lo) && std::isfinite(hi)) {
        // Wider than a double holds: the same map, formed from the halves of the ends.
        alpha = 127.5 / (hi / 2 - lo / 2);
    } else {
        alpha = 255.0 / width;
    }
    beta = -lo * alpha;
}

bool representableInFloat(double v)
{
    const double a = std::fabs(v);
    return a == 0.0 || (a >= FLT_MIN && a <= FLT_MAX);
}

// v·alpha + beta in double, rounded and saturated as OpenCV's conversion does.
template <typename T>
void convertInDouble(const cv::Mat& src, cv::Mat& dst, double alpha, double beta)
{
    for (int r = 0; r < src.rows; ++r) {
        const T* s = src.ptr<T>(r);
        uchar* d = dst.ptr<uchar>(r);
        for (int c = 0; c < src.cols; ++c)
            d[c] = cv::saturate_cast<uchar>(static_cast<double>(s[c]) * alpha + beta);
    }
}

// Whether v·alpha + beta can leave the int range for some value of T. The conversions round to
// int before they saturate to 8 bits, and on x86 a value beyond the int range (or NaN) rounds to
// the lowest int, which saturates to 0: over 0..3000, 1e25 and +inf would come out 0.
template <typename T>
bool canLeaveIntRange(double alpha, double beta)
{
    if constexpr (std::is_floating_point_v<T>) {
        return true;  // the infinities
    } else {
        const double limit = static_cast<double>(std::numeric_limits<int>::max());
        const double a = static_cast<double>(std::numeric_limits<T>::lowest()) * alpha + beta;
        const double b = static_cast<double>(std::numeric_limits<T>::max()) * alpha + beta;
        return !(std::fabs(a) < limit && std::fabs(b) < limit);
    }
}

// Mends the levels that the conversion made 0 although their value lies beyond the maximum end
// (above it, or below it when the range is inverted): they become 255. Only a 0 can be such a
// wrapped level, so a value is read only where its level is 0.
template <typename T>
struct EndClamp {
    bool needed = false;  // whether the map can send some value beyond the int range
    T hi = T();
    bool inverted = false;

    void fix(const T& value, uchar& level) const
    {
        if (level == 0 && (inverted ? value < hi : value > hi))
            level = 255;
    }

    void run(const T* values, uchar* levels, std::size_t n) const
    {
        std::size_t i = 0;
#if CV_SIMD128
        const cv::v_uint8x16 zero = cv::v_setzero_u8();
        for (; i + 64 <= n; i += 64) {
            const cv::v_uint8x16 z[4] = {cv::v_load(levels + i) == zero, cv::v_load(levels + i + 16) == zero,
                                         cv::v_load(levels + i + 32) == zero, cv::v_load(levels + i + 48) == zero};
            if (!cv::v_check_any((z[0] | z[1]) | (z[2] | z[3])))
                continue;
            for (std::size_t j = 0; j < 4; ++j) {
                std::size_t k = i + 16 * j;
                for (unsigned m = static_cast<unsigned>(cv::v_signmask(z[j])); m != 0; m >>= 1, ++k) {
                    if (m & 1u)
                        fix(values[k], levels[k]);
                }
            }
        }
#endif
        for (; i < n; ++i)
            fix(values[i], levels[i]);
    }
};

// The image's values over [lo, hi] as 8-bit levels: OpenCV's conversion, or the same rule in
// double where OpenCV's single-precision scale cannot hold the map, with values beyond the
// maximum end held at 255; or a fixed answer where the map is not a number. Every value is
// converted on its own, so a table made by this function gives what it gives for a whole image.
// With `deferred`, the mending of the ends is left to the caller's next pass over the levels.
template <typename T>
cv::Mat toLevels(const cv::Mat& src, double lo, double hi, EndClamp<T>* deferred = nullptr)
{
    double alpha = 0.0;
    double beta = 0.0;
    linearMap(lo, hi, alpha, beta);
    cv::Mat gray;
    if (!std::isfinite(alpha) || !std::isfinite(beta)) {
        if (lo == hi) {
            cv::compare(src, cv::Scalar(lo), gray, cv::CMP_GT);
        } else {
            gray = cv::Mat::zeros(src.size(), CV_8UC1);
        }
    } else {
        if (!representableInFloat(alpha) || !representableInFloat(beta)) {
            gray.create(src.size(), CV_8UC1);
            convertInDouble<T>(src, gray, alpha, beta);
        } else {
            src.convertTo(gray, CV_8U, alpha, beta);
        }
        EndClamp<T> ends;
        ends.needed = canLeaveIntRange<T>(alpha, beta);
        ends.hi = static_cast<T>(hi);
        ends.inverted = hi < lo;
        if (deferred) {
            *deferred = ends;
        } else if (ends.needed) {
            const uchar* s = src.data;
            uchar* g = gray.data;
            const bool whole = src.isContinuous() && gray.isContinuous();
            zb::detail::forEachRun(src.rows, src.cols, whole, [&](std::size_t r, std::size_t c, std::size_t n) {
                ends.run(reinterpret_cast<const T*>(s + r * src.step) + c, g + r * gray.step + c, n);
            });
        }
    }
    return gray;
}

using LevelColours = std::array<Rgbx, 256>;

// OpenCV's colour maps over the 256 levels, turned into red-green-blue.
const LevelColours& levelColours(int code)
{
    static const std::array<LevelColours, kColormapCount> tables = [] {
        std::array<LevelColours, kColormapCount> all{};
        cv::Mat ramp(1, 256, CV_8U);
        for (int v = 0; v < 256; ++v)
            ramp.at<uchar>(0, v) = static_cast<uchar>(v);
        for (int code = 0; code < kColormapCount; ++code) {
            cv::Mat bgr;
            cv::applyColorMap(ramp, bgr, code);
            for (int v = 0; v < 256; ++v) {
                const cv::Vec3b& p = bgr.at<cv::Vec3b>(0, v);
                const uint8 rgbx[4] = {p[2], p[1], p[0], 0};
                std::memcpy(&all[code][v], rgbx, sizeof rgbx);
            }
        }
        return all;
    }();
    return tables[code];
}

// Place of a value in a table that starts at the type's lowest value.
template <typename T>
std::size_t tableIndex(T v)
{
    using U = std::make_unsigned_t<T>;
    return static_cast<U>(static_cast<U>(v) - static_cast<U>(std::numeric_limits<T>::lowest()));
}

template <typename T>
std::shared_ptr<const detail::LevelTable> makeLevelTable(double lo, double hi)
{
    constexpr int count = 1 << (8 * sizeof(T));
    cv::Mat values(1, count, types::detail::CvDepth<T>::value);
    for (int i = 0; i < count; ++i)
        values.at<T>(0, i) = static_cast<T>(std::numeric_limits<T>::lowest() + i);
    const cv::Mat levels = toLevels<T>(values, lo, hi);
    auto table = std::make_shared<detail::LevelTable>();
    table->lo = lo;
    table->hi = hi;
    table->levels.assign(levels.ptr<uchar>(), levels.ptr<uchar>() + count);
    return table;
}

// The cached table for [lo, hi], made anew when the range differs; the caller holds the lock.
template <typename T>
const detail::LevelTable& levelsFor(std::shared_ptr<const detail::LevelTable>& cache, double lo, double hi)
{
    if (!cache || cache->lo != lo || cache->hi != hi)
        cache = makeLevelTable<T>(lo, hi);
    return *cache;
}

void store64(uint8* dst, std::uint64_t v)
{
    std::memcpy(dst, &v, sizeof v);
}

// n colours of three bytes from the table entries of n values.
template <typename T>
void colourRun(const T* src, uint8* dst, std::size_t n, const Rgbx* table)
{
    std::size_t i = 0;
    if constexpr (kLittleEndian) {
        // Eight pixels fill 24 bytes: three 64-bit stores of the entries packed end to end.
        for (; i + 8 <= n; i += 8, src += 8, dst += 24) {
            const std::uint64_t p0 = table[tableIndex(src[0])];
            const std::uint64_t p1 = table[tableIndex(src[1])];
            const std::uint64_t p2 = table[tableIndex(src[2])];
            const std::uint64_t p3 = table[tableIndex(src[3])];
            const std::uint64_t p4 = table[tableIndex(src[4])];
            const std::uint64_t p5 = table[tableIndex(src[5])];
            const std::uint64_t p6 = table[tableIndex(src[6])];
            const std::uint64_t p7 = table[tableIndex(src[7])];
            store64(dst, p0 | p1 << 24 | p2 << 48);
            store64(dst + 8, p2 >> 16 | p3 << 8 | p4 << 32 | p5 << 56);
            store64(dst + 16, p5 >> 8 | p6 << 16 | p7 << 40);
        }
    }
    for (; i < n; ++i, ++src, dst += 3)
        std::memcpy(dst, &table[tableIndex(*src)], 3);
}

template <typename T>
void levelRun(const T* src, uint8* dst, std::size_t n, const uint8* table)
{
    for (std::size_t i = 0; i < n; ++i)
        dst[i] = table[tableIndex(src[i])];
}

// dst = the table entries of src's values: colours of three bytes from an Rgbx table, levels of
// one byte from a uint8 table.
template <typename T, typename Entry>
void lookUpImage(const cv::Mat& src, cv::Mat& dst, const Entry* table)
{
    constexpr std::size_t channels = std::is_same_v<Entry, Rgbx> ? 3 : 1;
    const uchar* s = src.data;
    uchar* d = dst.data;
    const std::size_t sStep = src.step;
    const std::size_t dStep = dst.step;
    // Split across OpenCV's threads when large; each pixel is visited once, so the result is that
    // of one thread.
    const bool whole = src.isContinuous() && dst.isContinuous();
    zb::detail::forEachRun(src.rows, src.cols, whole, [&](std::size_t r, std::size_t c, std::size_t n) {
        const T* from = reinterpret_cast<const T*>(s + r * sStep) + c;
        uchar* to = d + r * dStep + channels * c;
        if constexpr (channels == 3)
            colourRun(from, to, n, table);
        else
            levelRun(from, to, n, table);
    });
}

// dst = the colours of the levels, each level first mended for its value (see EndClamp), in one
// pass.
template <typename T>
void colourMendedLevels(const cv::Mat& src, cv::Mat& gray, cv::Mat& dst, const Rgbx* table, const EndClamp<T>& ends)
{
    const uchar* s = src.data;
    uchar* g = gray.data;
    uchar* d = dst.data;
    const bool whole = src.isContinuous() && gray.isContinuous() && dst.isContinuous();
    zb::detail::forEachRun(src.rows, src.cols, whole, [&](std::size_t r, std::size_t c, std::size_t n) {
        uchar* levels = g + r * gray.step + c;
        ends.run(reinterpret_cast<const T*>(s + r * src.step) + c, levels, n);
        colourRun(levels, d + r * dst.step + 3 * c, n, table);
    });
}

}  // namespace

template <typename T>
ColorMap<T>::ColorMap(NodeBase& node)
    : m_output(nullptr), m_type(Jet), m_range(std::numeric_limits<T>::lowest(), std::numeric_limits<T>::max()),
      m_histogramEqualization(false)
{
    createInput<InputMatrix>(node, "src", [this](const std::shared_ptr<Message<InputMatrix>>& m) { onMatIn(m); });
    m_output = new Output<OutputMatrix>();
    node.addOutput("dst", std::unique_ptr<OutputBase>(m_output));
    createProperty<T>(
        node, "min",
        [this] {
            std::lock_guard<std::mutex> lock(m_rangeMutex);
            return m_range.min();
        },
        [this](const T& v) {
            std::lock_guard<std::mutex> lock(m_rangeMutex);
            m_range.setMin(v);
        });
    createProperty<T>(
        node, "max",
        [this] {
            std::lock_guard<std::mutex> lock(m_rangeMutex);
            return m_range.max();
        },
        [this](const T& v) {
            std::lock_guard<std::mutex> lock(m_rangeMutex);
            m_range.setMax(v);
        });
    createProperty(node, "histogram", m_histogramEqualization);
}

template <typename T>
ColorMap<T>& ColorMap<T>::operator=(const ColorMap& other)
{
    if (this == &other)
        return *this;
    m_type = other.m_type.load();
    setRange(other.range());
    m_histogramEqualization = other.m_histogramEqualization.load();
    return *this;
}

template <typename T>
ColorMap<T>& ColorMap<T>::operator=(ColorMap&& other)
{
    return *this = static_cast<const ColorMap&>(other);
}

template <typename T>
void ColorMap<T>::setRange(types::Range<T> range)
{
    std::lock_guard<std::mutex> lock(m_rangeMutex);
    m_range = range;
}

template <typename T>
types::Range<T> ColorMap<T>::range() const
{
    std::lock_guard<std::mutex> lock(m_rangeMutex);
    return m_range;
}

template <typename T>
std::shared_ptr<const detail::LevelTable> ColorMap<T>::levelTable()
{
    if constexpr (kTabulated) {
        std::lock_guard<std::mutex> lock(m_rangeMutex);
        levelsFor<T>(m_levels, m_range.min(), m_range.max());
        return m_levels;
    } else {
        return nullptr;
    }
}

template <typename T>
std::shared_ptr<const detail::ColourTable> ColorMap<T>::colourTable()
{
    if constexpr (kTabulated) {
        std::lock_guard<std::mutex> lock(m_rangeMutex);
        const double lo = m_range.min();
        const double hi = m_range.max();
        const int code = toCvColormap(m_type);
        if (!m_colours || m_colours->lo != lo || m_colours->hi != hi || m_colours->code != code) {
            const detail::LevelTable& levels = levelsFor<T>(m_levels, lo, hi);
            const LevelColours& colours = levelColours(code);
            auto table = std::make_shared<detail::ColourTable>();
            table->lo = lo;
            table->hi = hi;
            table->code = code;
            table->colours.resize(levels.levels.size());
            for (std::size_t i = 0; i < levels.levels.size(); ++i)
                table->colours[i] = colours[levels.levels[i]];
            m_colours = table;
        }
        return m_colours;
    } else {
        return nullptr;
    }
}

template <typename T>
void ColorMap<T>::onMatIn(const std::shared_ptr<Message<InputMatrix>>& message)
{
    const InputMatrix& input = message->m_data;
    // A 0 × 0 input keeps the default output, whose column stride of 0 the view below refuses.
    OutputMatrix colours;
    // Every byte is written below, so the output is not cleared first.
    if (input.rows() != 0 || input.cols() != 0)
        colours = types::detail::uninitialisedMatrix<uint8, 3>(input.rows(), input.cols());
    auto out = Message<OutputMatrix>::create(message->timestamp(), colours);
    const cv::Mat src = types::toCvMat(input);
    cv::Mat dst = types::toCvMat(out->m_data);

    const bool equalise = m_histogramEqualization;
    cv::Mat gray;
    bool tabulated = false;
    if constexpr (kTabulated) {
        // An image without pixels takes the steps below, so that OpenCV answers it as always.
        tabulated = !src.empty();
        if (tabulated && !equalise) {
            const auto table = colourTable();
            lookUpImage<T>(src, dst, table->colours.data());
            m_output->send(out);
            return;
        }
        if (tabulated) {
            const auto table = levelTable();
            gray.create(src.size(), CV_8UC1);
            lookUpImage<T>(src, gray, table->levels.data());
        }
    }
    // Without equalisation the ends are mended in the colouring pass.
    EndClamp<T> ends;
    if (!tabulated) {
        const types::Range<T> range = this->range();
        gray = toLevels<T>(src, static_cast<double>(range.min()), static_cast<double>(range.max()),
                           equalise ? nullptr : &ends);
    }

    if (equalise)
        cv::equalizeHist(gray, gray);
    const int code = toCvColormap(m_type);
    if (gray.empty()) {
        // OpenCV's colour map refuses an image without pixels; its error is the node's answer.
        cv::applyColorMap(gray, dst, code);
    } else if (ends.needed) {
        colourMendedLevels<T>(src, gray, dst, levelColours(code).data(), ends);
    } else {
        lookUpImage<uint8>(gray, dst, levelColours(code).data());
    }
    m_output->send(out);
}

template class ColorMap<int8>;
template class ColorMap<uint8>;
template class ColorMap<int16>;
template class ColorMap<uint16>;
template class ColorMap<int32>;
template class ColorMap<float>;
template class ColorMap<double>;

}  // namespace imgproc
}  // namespace zb
