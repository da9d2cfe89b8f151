/*
 * Stores R and t separately and computes H, the centre and the rotation vector from them on each
 * call, so no derived value can go stale. Setting the centre reads the current R, so the rotation
 * must be set first.
 */
#include "calib/extrinsic.h"

#include "platform/core/rodrigues.h"

namespace zb {
namespace calib {

Extrinsic::Extrinsic() : m_rotMat(types::Mat<double, 3, 3>::identity()), m_t() {}

Extrinsic::Extrinsic(const Extrinsic& other) = default;

Extrinsic::Extrinsic(Extrinsic&& other) : m_rotMat(other.m_rotMat), m_t(other.m_t) {}

// The argument is already a separate copy, so self-assignment changes nothing.
Extrinsic& Extrinsic::operator=(Extrinsic other)
{
    m_rotMat = other.m_rotMat;
    m_t = other.m_t;
    return *this;
}

Extrinsic::~Extrinsic() = default;

types::Mat<double, 3, 3> Extrinsic::rotMat() const
{
    return m_rotMat;
}

void Extrinsic::setRotMat(const types::Mat<double, 3, 3>& rotMat)
{
    m_rotMat = rotMat;
}

types::Mat<double, 3, 1> Extrinsic::t() const
{
    return m_t;
}

void Extrinsic::setT(const types::Mat<double, 3, 1>& t)
{
    m_t = t;
}

types::Mat<double, 4, 4> Extrinsic::H() const
{
    types::Mat<double, 4, 4> h;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            h(i, j) = m_rotMat(i, j);
        }
        h(i, 3) = m_t[i];
    }
    // The zeros beside this entry are not written here; they rest on Mat's default construction.
    h(3, 3) = 1.0;
    return h;
}

void Extrinsic::setH(const types::Mat<double, 4, 4>& H)
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            m_rotMat(i, j) = H(i, j);
        }
        m_t[i] = H(i, 3);
    }
}

types::Mat<double, 3, 1> Extrinsic::c() const
{
    // Solves R·c + t = 0: identity R with t = (0, 0, 5) gives (0, 0, -5).
    const types::Mat<double, 3, 3> negInverse = -m_rotMat.inverse();
    return negInverse * m_t;
}

void Extrinsic::setC(const types::Mat<double, 3, 1>& c)
{
    // Only t is stored, so a later change of R moves the centre.
    m_t = (-m_rotMat) * c;
}

types::Mat<double, 3, 1> Extrinsic::rodrigues() const
{
    return math::rodrigues<double>(m_rotMat);
}

void Extrinsic::setRodrigues(const types::Mat<double, 3, 1>& rotationVector)
{
    m_rotMat = math::rodrigues<double>(rotationVector);
}

bool operator==(const Extrinsic& a, const Extrinsic& b)
{
    return a.H() == b.H();
}

bool operator!=(const Extrinsic& a, const Extrinsic& b)
{
    return !(a == b);
}

}  // namespace calib
}  // namespace zb
