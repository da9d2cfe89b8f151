/*
 * Keeps a joint's position and validity in step with pose records, signalling QML on changes.
 * update feeds both setters, which compare first so that an unchanged record causes no
 * notification.
 */
#include "ui/joint.h"

namespace zb::ui {

namespace {
// Exact comparison, so that NaN (unequal to itself) always counts as a change.
bool same(const QVector3D& a, const QVector3D& b)
{
    return a.x() == b.x() && a.y() == b.y() && a.z() == b.z();
}

QVector3D toVector(const types::Point3d<float>& p)
{
    return QVector3D(p.x, p.y, p.z);
}
}  // namespace

Joint::Joint(QObject* parent) : QObject(parent), m_position(0, 0, 0), m_valid(false) {}

// Emits nothing. A record without a position starts at the origin and invalid, whereas update
// would keep the last known position.
Joint::Joint(const types::Pose::Joint& joint, QObject* parent)
    : QObject(parent), m_position(joint.position ? toVector(*joint.position) : QVector3D(0, 0, 0)),
      m_valid(joint.position.has_value())
{
}

void Joint::setPosition(QVector3D p)
{
    if (same(p, m_position))
        return;
    m_position = p;
    Q_EMIT positionChanged();
}

void Joint::setValid(bool v)
{
    if (v == m_valid)
        return;
    m_valid = v;
    Q_EMIT validChanged();
}

void Joint::update(const types::Pose::Joint& joint)
{
    if (joint.position)
        setPosition(toVector(*joint.position));
    setValid(joint.position.has_value());
}

}  // namespace zb::ui
