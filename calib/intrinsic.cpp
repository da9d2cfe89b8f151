/*
 * Holds one camera's pixel mapping as plain numbers and derives focal lengths and centre from
 * fields of view. setHFov and setVFov send the two opposite image edges through the current model
 * and fit the pixel span between them, so model and image size must be set before either is
 * called. Later changes to those inputs leave fx, fy, cx and cy as they were until the two are
 * called again.
 */
#include "calib/intrinsic.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "framework/point.h"

namespace zb {
namespace calib {

namespace {

// Moves a number out and leaves 0 behind.
template <typename T>
T take(T& value)
{
    return std::exchange(value, T(0));
}

// Unit direction at the edge of a field of view; a negative theta is kept as it is, so that the
// model's own formula decides where that edge lands.
types::Spherical<double> edge(double phi, double theta)
{
    return types::Spherical<double>{phi, theta, 1.0};
}

}  // namespace

Intrinsic::Intrinsic(ProjectionModelType type, std::size_t imageWidth, std::size_t imageHeight, double hFov,
                     double vFov)
    : m_projectionModel(type), m_imageWidth(imageWidth), m_imageHeight(imageHeight), m_fx(0.0), m_fy(0.0), m_cx(0.0),
      m_cy(0.0), m_skew(0.0), m_thetaMax(0.0)
{
    // Both calls read the model and the sizes, which the initialiser list has already filled in.
    // Only this first one sets m_thetaMax, so the vertical field of view never affects it.
    setHFov(hFov);
    setVFov(vFov);
}

Intrinsic::Intrinsic(const Intrinsic& other) = default;

Intrinsic::Intrinsic(Intrinsic&& other)
    : m_projectionModel(other.m_projectionModel), m_imageWidth(take(other.m_imageWidth)),
      m_imageHeight(take(other.m_imageHeight)), m_fx(take(other.m_fx)), m_fy(take(other.m_fy)), m_cx(take(other.m_cx)),
      m_cy(take(other.m_cy)), m_skew(take(other.m_skew)), m_thetaMax(take(other.m_thetaMax))
{
    // Runs after the initialiser list has copied the model; resetting it any earlier would lose
    // the source's model.
    other.m_projectionModel = ProjectionModel(ProjectionModelType::Equiangular);
}

// Taking the argument by value lets one definition serve copy and move assignment, and
// self-assignment works on a separate object. The old numbers leave with the parameter.
Intrinsic& Intrinsic::operator=(Intrinsic other)
{
    // The model is moved in, not swapped, for the reason given at ProjectionModel's assignment.
    m_projectionModel.variant() = std::move(other.m_projectionModel.variant());
    std::swap(m_imageWidth, other.m_imageWidth);
    std::swap(m_imageHeight, other.m_imageHeight);
    std::swap(m_fx, other.m_fx);
    std::swap(m_fy, other.m_fy);
    std::swap(m_cx, other.m_cx);
    std::swap(m_cy, other.m_cy);
    std::swap(m_skew, other.m_skew);
    std::swap(m_thetaMax, other.m_thetaMax);
    return *this;
}

Intrinsic::~Intrinsic() = default;

const ProjectionModel& Intrinsic::projectionModel() const
{
    return m_projectionModel;
}

ProjectionModel& Intrinsic::projectionModel()
{
    return m_projectionModel;
}

void Intrinsic::setProjectionModel(const ProjectionModel& projectionModel)
{
    m_projectionModel = projectionModel;
}

std::size_t Intrinsic::imageWidth() const
{
    return m_imageWidth;
}

void Intrinsic::setImageWidth(std::size_t imageWidth)
{
    m_imageWidth = imageWidth;
}

std::size_t Intrinsic::imageHeight() const
{
    return m_imageHeight;
}

void Intrinsic::setImageHeight(std::size_t imageHeight)
{
    m_imageHeight = imageHeight;
}

double Intrinsic::fx() const
{
    return m_fx;
}

void Intrinsic::setFx(double fx)
{
    m_fx = fx;
}

double Intrinsic::fy() const
{
    return m_fy;
}

void Intrinsic::setFy(double fy)
{
    m_fy = fy;
}

double Intrinsic::cx() const
{
    return m_cx;
}

void Intrinsic::setCx(double cx)
{
    m_cx = cx;
}

double Intrinsic::cy() const
{
    return m_cy;
}

void Intrinsic::setCy(double cy)
{
    m_cy = cy;
}

double Intrinsic::skew() const
{
    return m_skew;
}

void Intrinsic::setSkew(double skew)
{
    m_skew = skew;
}

double Intrinsic::thetaMax() const
{
    return m_thetaMax;
}

void Intrinsic::setThetaMax(double thetaMax)
{
    m_thetaMax = thetaMax;
}

void Intrinsic::setHFov(double hFov)
{
    // r·cos(phi) is the signed x position, whether the model answers a negative theta with a
    // negative r or with a phi turned by half a circle.
    const types::Polar<double> lo = projectWith(m_projectionModel, edge(0.0, -hFov / 2));
    const types::Polar<double> hi = projectWith(m_projectionModel, edge(0.0, hFov / 2));
    // Widening before the subtraction makes a width of 0 wrap to 2^64 − 1, about 1.8e19, even
    // where size_t has 32 bits.
    const double w1 = static_cast<double>(static_cast<std::uint64_t>(m_imageWidth) - 1u);
    m_cx = w1 * 0.5;
    // With r = theta, a width of 1024 and hFov = pi, this is 1023 / pi, about 325.6, and cx is
    // 511.5.
    m_fx = w1 / (hi.r * std::cos(hi.phi) - lo.r * std::cos(lo.phi));
    m_thetaMax = hFov / 2;
}

void Intrinsic::setVFov(double vFov)
{
    const double phi = 0.5 * kPi;
    const types::Polar<double> lo = projectWith(m_projectionModel, edge(phi, -vFov / 2));
    const types::Polar<double> hi = projectWith(m_projectionModel, edge(phi, vFov / 2));
    const double h1 = static_cast<double>(static_cast<std::uint64_t>(m_imageHeight) - 1u);
    m_cy = h1 * 0.5;
    // At phi = pi/2 the sine carries the signed y position, as the cosine does for x. Skew plays
    // no part, since it shifts only x.
    m_fy = h1 / (hi.r * std::sin(hi.phi) - lo.r * std::sin(lo.phi));
}

bool operator==(const Intrinsic& a, const Intrinsic& b)
{
    return a.projectionModel() == b.projectionModel() && a.imageWidth() == b.imageWidth() &&
           a.imageHeight() == b.imageHeight() && a.fx() == b.fx() && a.fy() == b.fy() && a.cx() == b.cx() &&
           a.cy() == b.cy() && a.skew() == b.skew() && a.thetaMax() == b.thetaMax();
}

bool operator!=(const Intrinsic& a, const Intrinsic& b)
{
    return !(a == b);
}

}  // namespace calib
}  // namespace zb
