#include "platform/core/rodrigues.h"

#include <opencv2/calib3d.hpp>

namespace zb::math {

template <typename T>
types::Mat<T, 3, 3> rodrigues(const types::Mat<T, 3, 1>& vector)
{
    types::Mat<T, 3, 3> result;
    cv::Mat in(3, 1, cv::DataType<T>::type, const_cast<T*>(vector.data()));
    cv::Mat out(3, 3, cv::DataType<T>::type, result.data());
    cv::Rodrigues(in, out);
    return result;
}

template <typename T>
types::Mat<T, 3, 1> rodrigues(const types::Mat<T, 3, 3>& matrix)
{
    types::Mat<T, 3, 1> result;
    cv::Mat in(3, 3, cv::DataType<T>::type, const_cast<T*>(matrix.data()));
    cv::Mat out(3, 1, cv::DataType<T>::type, result.data());
    cv::Rodrigues(in, out);
    return result;
}

template ZB_CORE_API types::Mat<double, 3, 3> rodrigues<double>(const types::Mat<double, 3, 1>&);
template ZB_CORE_API types::Mat<double, 3, 1> rodrigues<double>(const types::Mat<double, 3, 3>&);

}  // namespace zb::math
