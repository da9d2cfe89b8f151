/*
 * Keeps two cameras by value and passes them, with a pixel and a distance, to detail::mapPixel.
 * Both convert overloads go through one template, so float and double differ only in the type
 * used. Nothing derived from the cameras is stored between calls, so an edit through source() or
 * destination() takes effect at the next convert.
 */
#include "calib/camera_model_converter.h"

#include "calib/pixel_mapping.h"

#include <utility>

namespace zb {
namespace calib {

namespace {

// The destination goes first because the pixel belongs to it. Both cameras have the same type, so
// exchanging them would still compile but map the other way. Both poses are rebuilt on every call.
template <typename T>
zb::types::Point2d<T> convertIn(const Camera& source, const Camera& destination, const zb::types::Point2d<T>& pixel,
                                T distance)
{
    return detail::mapPixel(destination.intrinsic(), detail::Pose<T>(destination.extrinsic()), source.intrinsic(),
                            detail::Pose<T>(source.extrinsic()), pixel, distance);
}

}  // namespace

CameraModelConverter::CameraModelConverter() = default;

CameraModelConverter::CameraModelConverter(Camera source, Camera destination)
    : m_source(std::move(source)), m_destination(std::move(destination))
{
}

CameraModelConverter::CameraModelConverter(const CameraModelConverter& other) = default;

// Self-assignment leaves the values unchanged, since Camera's assignment works on its own copy.
CameraModelConverter& CameraModelConverter::operator=(const CameraModelConverter& other)
{
    m_source = other.m_source;
    m_destination = other.m_destination;
    return *this;
}

CameraModelConverter::~CameraModelConverter() = default;

Camera& CameraModelConverter::source()
{
    return m_source;
}
const Camera& CameraModelConverter::source() const
{
    return m_source;
}
void CameraModelConverter::setSource(Camera camera)
{
    m_source = std::move(camera);
}

Camera& CameraModelConverter::destination()
{
    return m_destination;
}
const Camera& CameraModelConverter::destination() const
{
    return m_destination;
}
void CameraModelConverter::setDestination(Camera camera)
{
    m_destination = std::move(camera);
}

zb::types::Point2d<float> CameraModelConverter::convert(const zb::types::Point2d<float>& pixel, float distance)
{
    return convertIn(m_source, m_destination, pixel, distance);
}

zb::types::Point2d<double> CameraModelConverter::convert(const zb::types::Point2d<double>& pixel, double distance)
{
    return convertIn(m_source, m_destination, pixel, distance);
}

}  // namespace calib
}  // namespace zb
