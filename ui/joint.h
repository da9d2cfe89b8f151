#pragma once
// One joint of a skeleton as QML sees it (QML "Joint"): its 3-D position in the pose's units
// (millimetres) and whether it has one. Lives on the GUI thread, as a child of its PoseModel.
#include <QObject>
#include <QVector3D>

#include "platform/types/pose.h"
#include "ui/export.h"

namespace zb::ui {

class ZB_UI_API Joint : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVector3D position READ position WRITE setPosition NOTIFY positionChanged)
    Q_PROPERTY(bool valid READ valid WRITE setValid NOTIFY validChanged)

public:
    explicit Joint(QObject* parent = nullptr);
    Joint(const types::Pose::Joint& joint, QObject* parent);

    QVector3D position() const { return m_position; }
    bool valid() const { return m_valid; }

    // Each notifies only on a change; a NaN component always counts as one.
    void setPosition(QVector3D p);
    void setValid(bool v);

    // Takes the record's 3-D position when it has one (else keeps the old position) and becomes
    // valid exactly when it has one; positionChanged comes before validChanged.
    void update(const types::Pose::Joint& joint);

Q_SIGNALS:
    void positionChanged();
    void validChanged();

private:
    QVector3D m_position;
    bool m_valid;
};

}  // namespace zb::ui
