#include "imgproc/color_map.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "framework/node.h"
#include "framework/property.h"

namespace zb::imgproc {

namespace {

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
    m_output = other.m_output;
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
void ColorMap<T>::onMatIn(const std::shared_ptr<Message<InputMatrix>>& message)
{
    auto out = Message<OutputMatrix>::create(message->timestamp(), OutputMatrix());
    out->m_data.create(message->m_data.rows(), message->m_data.cols());
    const cv::Mat src = types::toCvMat(message->m_data);
    cv::Mat dst = types::toCvMat(out->m_data);

    const types::Range<T> range = this->range();
    const double lo = static_cast<double>(range.min());
    const double hi = static_cast<double>(range.max());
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
    } else if (!representableInFloat(alpha) || !representableInFloat(beta)) {
        // OpenCV converts with a single-precision scale, which would flush this one to zero.
        gray.create(src.size(), CV_8UC1);
        convertInDouble<T>(src, gray, alpha, beta);
    } else {
        src.convertTo(gray, CV_8U, alpha, beta);
    }

    if (m_histogramEqualization)
        cv::equalizeHist(gray, gray);
    const int code = toCvColormap(m_type);
    cv::applyColorMap(gray, dst, code);
    m_output->send(out);
}

template class ColorMap<int8>;
template class ColorMap<uint8>;
template class ColorMap<int16>;
template class ColorMap<uint16>;
template class ColorMap<int32>;
template class ColorMap<float>;
template class ColorMap<double>;

}  // namespace zb::imgproc

ZB_REGISTER_NODE("ColorMap8S", zb::imgproc::ColorMap<zb::int8>)
ZB_REGISTER_NODE("ColorMap8U", zb::imgproc::ColorMap<zb::uint8>)
ZB_REGISTER_NODE("ColorMap16S", zb::imgproc::ColorMap<zb::int16>)
ZB_REGISTER_NODE("ColorMap16U", zb::imgproc::ColorMap<zb::uint16>)
ZB_REGISTER_NODE("ColorMap32S", zb::imgproc::ColorMap<zb::int32>)
ZB_REGISTER_NODE("ColorMap32F", zb::imgproc::ColorMap<float>)
ZB_REGISTER_NODE("ColorMap64F", zb::imgproc::ColorMap<double>)
