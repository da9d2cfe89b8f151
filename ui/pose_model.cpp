/*
 * Turns pose vectors into list rows in two steps. setPoses stores the vector under the mutex and
 * emits bufferChanged; updatePoses, connected to that signal, takes the vector and brings the rows
 * in line with it. Existing rows are updated in place, surplus ones removed and missing ones
 * appended, with the model signals that views need for each kind of change.
 */
#include "ui/pose_model.h"

namespace zb::ui {

namespace {
// The position in this table is the joint kind, and the role is FirstJointRole plus that position:
// "wrist_r" is kind 4, so role 262. Reordering names would show joints under the wrong role.
const char* const kJointRoleNames[PoseModel::JointCount] = {
    "nose",  "neck",     "shoulder_r", "elbow_r", "wrist_r",  "shoulder_l", "elbow_l", "wrist_l", "hip_mid",
    "hip_r", "knee_r",   "ankle_r",    "hip_l",   "knee_l",   "ankle_l",    "eye_r",   "eye_l",   "ear_r",
    "ear_l", "bigtoe_l", "smalltoe_l", "heel_l",  "bigtoe_r", "smalltoe_r", "heel_r"};
}  // namespace

PoseModel::PoseModel(QObject* parent) : QAbstractListModel(parent)
{
    connect(this, &PoseModel::bufferChanged, this, &PoseModel::updatePoses, Qt::AutoConnection);
}

int PoseModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a row has no children.
    return parent.isValid() ? 0 : rows.size();
}

QHash<int, QByteArray> PoseModel::roleNames() const
{
    QHash<int, QByteArray> names;
    names.insert(PoseTypeRole, "poseType");
    for (int k = 0; k < JointCount; ++k)
        names.insert(FirstJointRole + k, kJointRoleNames[k]);
    names.insert(FirstJointRole + JointCount, "seatRow");
    names.insert(FirstJointRole + JointCount + 1, "seatNum");
    return names;
}

QVariant PoseModel::data(const QModelIndex& index, int role) const
{
    // An index of another model, or of a row that has gone, is treated like an invalid one.
    if (!index.isValid() || index.model() != this || index.row() < 0 || index.row() >= rows.size())
        return QVariant();
    const Row& row = rows.at(index.row());
    if (role == PoseTypeRole)
        return QVariant(static_cast<int>(row.poseType));
    return QVariant::fromValue(row.joints.value(role, nullptr));
}

void PoseModel::setPoses(const std::vector<types::Pose>& poses)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (&poses != &buffer)
            buffer = poses;
        pending = true;
    }
    // Must come after the unlock: on the model's own thread updatePoses runs inside this emit and
    // locks the same mutex.
    Q_EMIT bufferChanged();
}

void PoseModel::updatePoses()
{
    std::vector<types::Pose> poses;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Each hand-over queues one update, and the first of several takes the latest vector:
        // the later ones find nothing new and must leave the rows as they are.
        if (!pending)
            return;
        pending = false;
        // Swapping takes the vector without copying it while setPoses may be waiting for the lock.
        poses.swap(buffer);
    }
    const int count = static_cast<int>(poses.size());
    // With 3 rows and 2 poses, n is 2 and row 2 is removed; with 1 row and 3 poses, row 0 is
    // updated and poses 1 and 2 are appended.
    const int n = std::min(count, static_cast<int>(rows.size()));
    for (int j = 0; j < n; ++j) {
        updatePose(rows[j], poses[j]);
        const QModelIndex at = index(j, 0);
        // An empty role list tells views that any role of the row may have changed.
        Q_EMIT dataChanged(at, at, {});
    }
    while (rows.size() > n)
        removePose(n);
    for (int i = n; i < count; ++i)
        appendPose(poses[i]);
}

types::Pose::Joint PoseModel::jointOf(const types::Pose& pose, int kind)
{
    const auto it = pose.joints.find(static_cast<types::Pose::Joint::Type>(kind));
    if (it != pose.joints.end())
        return it->second;
    types::Pose::Joint none;
    none.type = static_cast<types::Pose::Joint::Type>(0);
    return none;
}

qint32 PoseModel::poseTypeOf(const types::Pose& pose)
{
    return pose.type != 0 ? PoseType_COCO : PoseType_Body25;
}

void PoseModel::updatePose(Row& row, const types::Pose& pose)
{
    row.poseType = poseTypeOf(pose);
    // Relies on appendPose having created a Joint for each of the kinds, since the looked-up
    // pointer is used unchecked.
    for (int k = 0; k < JointCount; ++k)
        row.joints.value(FirstJointRole + k)->update(jointOf(pose, k));
}

void PoseModel::appendPose(const types::Pose& pose)
{
    Row row;
    row.poseType = poseTypeOf(pose);
    for (int k = 0; k < JointCount; ++k)
        row.joints.insert(FirstJointRole + k, new Joint(jointOf(pose, k), this));
    const int at = rows.size();
    beginInsertRows(QModelIndex(), at, at);
    rows.append(row);
    endInsertRows();
}

void PoseModel::removePose(int i)
{
    // The copy keeps the joint pointers beyond removeAt. They are deleted after endRemoveRows,
    // when views have been told that the row is gone.
    const QMap<int, Joint*> joints = rows.at(i).joints;
    beginRemoveRows(QModelIndex(), i, i);
    rows.removeAt(i);
    endRemoveRows();
    qDeleteAll(joints);
}

}  // namespace zb::ui
