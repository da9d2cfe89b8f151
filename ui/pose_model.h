#pragma once
// Qt list model of the people of the latest pose vector (QML "PoseModel"): one row per person,
// role "poseType" and one Joint object per joint kind ("nose" ... "heel_r").
//
// setPoses is called on the thread that delivers the poses; it hands them over under a mutex and
// the rows change only on the model's (GUI) thread, in updatePoses, which runs queued there (or
// at once when setPoses is called on that thread). Several hand-overs before the GUI thread runs
// are shown as the latest of them, and stay shown until the next hand-over. Rows and joint
// objects are reused, so QML skeletons come and go only when the number of people changes; row
// j always shows pose j of the latest vector.
#include <mutex>
#include <vector>

#include <QAbstractListModel>
#include <QList>
#include <QMap>

#include "platform/types/pose.h"
#include "ui/export.h"
#include "ui/joint.h"

namespace zb::ui {

class ZB_UI_API PoseModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum PoseType { PoseType_Body25 = 0, PoseType_COCO = 1 };
    Q_ENUM(PoseType)

    static constexpr int PoseTypeRole = Qt::UserRole + 1;    // 257
    static constexpr int FirstJointRole = Qt::UserRole + 2;  // 258, joint kind 0
    static constexpr int JointCount = 25;

    explicit PoseModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QHash<int, QByteArray> roleNames() const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void setPoses(const std::vector<types::Pose>& poses);

Q_SIGNALS:
    void bufferChanged();

private Q_SLOTS:
    void updatePoses();

private:
    struct Row {
        qint32 poseType = 0;
        QMap<int, Joint*> joints;
    };

    static types::Pose::Joint jointOf(const types::Pose& pose, int kind);
    static qint32 poseTypeOf(const types::Pose& pose);
    void updatePose(Row& row, const types::Pose& pose);
    void appendPose(const types::Pose& pose);
    void removePose(int i);

    QList<Row> rows;
    std::mutex mutex;
    std::vector<types::Pose> buffer;  // under mutex
    bool pending = false;             // under mutex: buffer holds a vector no update has taken
};

}  // namespace zb::ui
