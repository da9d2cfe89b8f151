#pragma once
// 3-D view node body: a coloured point cloud and the skeletons of a pose vector in a window.
// No library registers it: a host wraps it in a node of its own and switches its streams on.
//
// In, while the point-cloud stream is enabled: "image", zb::types::Matrix<uint8, 3> (red,
//   green, blue), and "pointcloud", zb::types::Matrix<zb::types::Point3d<float>, 1>
//   (millimetres), of the same rows and columns: point (r, c) takes the colour of pixel (r, c).
// In, while the pose stream is enabled: "poses", std::vector<zb::types::Pose>.
// Out: nothing.
//
// The body keeps the latest message of each enabled input; when every enabled stream holds one,
// it hands them to its models (copying points and colours once) and drops them. Timestamps are
// not compared. An image whose size differs from the point cloud's is refused with
// std::invalid_argument "Matrix size does not match." (reported by the input; the held messages
// stay). Deliveries may come on several threads: the held messages and the hand-over are under
// one mutex. The constructor opens the window "qrc:/views/View3d.qml" (blocking off the GUI
// thread until the GUI thread's event loop runs); the window and the models outlive the body.
#include <memory>
#include <mutex>
#include <vector>

#include "framework/element_types.h"
#include "framework/matrix.h"
#include "framework/message.h"
#include "framework/point.h"
#include "platform/core/node_base.h"
#include "platform/types/pose.h"
#include "ui/export.h"

namespace zb::ui {

class QtWindow;
class PoseModel;
class PointCloudModel;

class ZB_UI_API View3d {
public:
    using Poses = std::vector<types::Pose>;
    using Image = types::Matrix<uint8, 3>;
    using PointCloud = types::Matrix<types::Point3d<float>, 1>;

    explicit View3d(NodeBase& node);
    // The inputs, the window and the models belong to the node the body was made for, and a body
    // has no settings apart from them: a copy, or a body made by moving, has no node and no
    // window, holds nothing, and its streams stay off. Bodies are not assigned.
    View3d(const View3d& other);
    View3d(View3d&& other);
    View3d& operator=(const View3d&) = delete;
    View3d& operator=(View3d&&) = delete;
    ~View3d();

    // Each adds its inputs when switched on and removes them when switched off; the messages held
    // for a stream stay across a switch. A body without a node ignores both.
    void setPointCloudEnabled(bool enabled);
    void setPosesEnabled(bool enabled);

private:
    void onImageIn(const std::shared_ptr<Message<Image>>& message);
    void onPointCloudIn(const std::shared_ptr<Message<PointCloud>>& message);
    void onPosesIn(const std::shared_ptr<Message<Poses>>& message);
    void update();  // under mutex

    NodeBase* node;
    QtWindow* window;
    PoseModel* poseModel;
    PointCloudModel* pointCloudModel;
    std::shared_ptr<Message<Poses>> poses;
    std::shared_ptr<Message<Image>> image;
    std::shared_ptr<Message<PointCloud>> pointCloud;
    bool pointCloudEnabled;
    bool posesEnabled;
    std::mutex mutex;  // guards the held messages and the two flags
};

}  // namespace zb::ui
