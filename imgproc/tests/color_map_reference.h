#pragma once
// What a colour-map node must send, made with bare OpenCV calls: the image scaled into 8 bits
// over the range, values beyond it clamped, equalised if asked, coloured by OpenCV's colour map,
// then turned from OpenCV's blue-green-red into red-green-blue.
#include <cfloat>
#include <cmath>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace zb::imgproc::testing {

inline bool fitsFloat(double v)
{
    return v == 0.0 || (std::fabs(v) >= FLT_MIN && std::fabs(v) <= FLT_MAX);
}

// Values beyond the maximum end 255, NaN 0, whatever the rounding made of them.
inline void clampEnds(const cv::Mat& image, double lo, double hi, cv::Mat& gray)
{
    cv::Mat mask;
    cv::compare(image, cv::Scalar(hi), mask, lo < hi ? cv::CMP_GT : cv::CMP_LT);
    gray.setTo(255, mask);
    cv::compare(image, image, mask, cv::CMP_NE);
    gray.setTo(0, mask);
}

// The 8-bit image over [lo, hi]. Where the linear map is a number but OpenCV's single-precision
// scale cannot hold it, the same map in double; values beyond the maximum end 255 and NaN 0; with
// equal ends, 255 above them and 0 elsewhere; with an end that is not finite, 0 everywhere.
inline cv::Mat referenceLevels(const cv::Mat& image, double lo, double hi)
{
    cv::Mat gray;
    if (lo == hi) {
        cv::compare(image, cv::Scalar(lo), gray, cv::CMP_GT);
        return gray;
    }
    if (!std::isfinite(lo) || !std::isfinite(hi))
        return cv::Mat::zeros(image.size(), CV_8U);
    const double alpha = std::isinf(hi - lo) ? 127.5 / (hi / 2 - lo / 2) : 255.0 / (hi - lo);
    const double beta = -lo * alpha;
    if (fitsFloat(alpha) && fitsFloat(beta)) {
        image.convertTo(gray, CV_8U, alpha, beta);
    } else {
        cv::Mat wide;
        image.convertTo(wide, CV_64F);
        gray.create(image.size(), CV_8U);
        for (int r = 0; r < image.rows; ++r)
            for (int c = 0; c < image.cols; ++c)
                gray.at<uchar>(r, c) = cv::saturate_cast<uchar>(wide.at<double>(r, c) * alpha + beta);
    }
    clampEnds(image, lo, hi, gray);
    return gray;
}

inline cv::Mat colourOf(const cv::Mat& gray, int colormap)
{
    cv::Mat bgr, rgb;
    cv::applyColorMap(gray, bgr, colormap);
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    return rgb;
}

inline cv::Mat reference(const cv::Mat& image, double lo, double hi, bool equalize, int colormap)
{
    cv::Mat gray = referenceLevels(image, lo, hi);
    if (equalize)
        cv::equalizeHist(gray, gray);
    return colourOf(gray, colormap);
}

// The colours of the given 8-bit levels, in one row.
inline cv::Mat coloured(const std::vector<int>& levels, int colormap = 2)
{
    cv::Mat gray(1, static_cast<int>(levels.size()), CV_8U);
    for (std::size_t i = 0; i < levels.size(); ++i)
        gray.at<uchar>(0, static_cast<int>(i)) = static_cast<uchar>(levels[i]);
    return colourOf(gray, colormap);
}

inline bool same(const cv::Mat& a, const cv::Mat& b)
{
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

}  // namespace zb::imgproc::testing
