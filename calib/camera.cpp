/*
 * Implements a value type that pairs an intrinsic with an extrinsic. The setters take their
 * argument by value and move it in, while the non-const accessors let callers edit the members in
 * place. Equality needs both parts to match.
 */
#include "calib/camera.h"

#include <utility>

namespace zb {
namespace calib {

Camera::Camera() = default;

Camera::Camera(const Camera& other) = default;

Camera::Camera(Camera&& other) : m_intrinsic(std::move(other.m_intrinsic)), m_extrinsic(std::move(other.m_extrinsic)) {}

// The by-value parameter serves copy and move assignment alike. Swapping whole cameras here would
// call this operator again without end.
Camera& Camera::operator=(Camera other)
{
    std::swap(m_intrinsic, other.m_intrinsic);
    std::swap(m_extrinsic, other.m_extrinsic);
    return *this;
}

Camera::~Camera() = default;

const Intrinsic& Camera::intrinsic() const
{
    return m_intrinsic;
}

Intrinsic& Camera::intrinsic()
{
    return m_intrinsic;
}

void Camera::setIntrinsic(Intrinsic intrinsic)
{
    m_intrinsic = std::move(intrinsic);
}

const Extrinsic& Camera::extrinsic() const
{
    return m_extrinsic;
}

Extrinsic& Camera::extrinsic()
{
    return m_extrinsic;
}

void Camera::setExtrinsic(Extrinsic extrinsic)
{
    m_extrinsic = std::move(extrinsic);
}

bool operator==(const Camera& a, const Camera& b)
{
    return a.intrinsic() == b.intrinsic() && a.extrinsic() == b.extrinsic();
}

bool operator!=(const Camera& a, const Camera& b)
{
    return !(a == b);
}

}  // namespace calib
}  // namespace zb
