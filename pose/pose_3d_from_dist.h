#pragma once
// Lifting of 2-D poses to 3-D: gives each joint the world position of the distance-image pixels
// around it.
//
// In:  "poses", std::vector<zb::types::Pose> whose joints carry pixels of the distance image;
//      "distance", zb::types::Matrix<uint16, 1>, millimetres along each pixel's ray, 0 where
//      nothing was measured. Both on the delivering thread.
// Out: "poses", a copy of the poses with 3-D world positions (millimetres), stamped with the
//      poses' timestamp and sent on the thread of the delivery that completed the pair.
//
// The latest message of each input is held; once both are held they are processed together
// and released, without pairing by timestamp. A joint keeps the distance image's point nearest
// to the median of its pose, or loses its position when none lies within 1000 mm of it; a joint
// whose neighbourhood holds no distance keeps what it came with. A failure (an image the kit
// cannot view) leaves both messages held, so the next delivery tries again.
//
// Not registered as a node type: a host builds it on a node of its own and hands it the camera
// with setCameraModel. A mutex guards the held messages, the camera and the processing, so the
// two inputs may be fed from different threads and the camera set from a third; the result is
// sent after the mutex is let go, so a receiver may feed this body again.
#include <memory>
#include <mutex>
#include <vector>

#include "calib/camera.h"
#include "framework/element_types.h"
#include "framework/input.h"
#include "framework/matrix.h"
#include "framework/message.h"
#include "framework/output.h"
#include "platform/core/node_base.h"
#include "platform/types/pose.h"
#include "pose/export.h"

namespace zb::pose {

class ZB_POSE_API Pose3dFromDist {
public:
    using Poses = std::vector<types::Pose>;
    using Distance = types::Matrix<uint16, 1>;

    explicit Pose3dFromDist(NodeBase& node);
    // These take the other's camera alone: its ports and held messages belong to its node. A
    // body constructed so is one of no node that holds nothing; an assigned body keeps its own
    // output and held messages. The source is locked while it is read.
    Pose3dFromDist(const Pose3dFromDist& other);
    Pose3dFromDist(Pose3dFromDist&& other);
    Pose3dFromDist& operator=(const Pose3dFromDist& other);
    Pose3dFromDist& operator=(Pose3dFromDist&& other);

    // Until it is called, the default camera: world and camera coordinates coincide.
    void setCameraModel(const calib::Camera& camera);

private:
    void onPosesIn(const std::shared_ptr<Message<Poses>>& message);
    void onDistanceIn(const std::shared_ptr<Message<Distance>>& message);
    // Called with `lock` held on m_mutex; lets go of it before it sends.
    void process(std::unique_lock<std::mutex>& lock);
    calib::Camera copyCamera() const;
    calib::Camera takeCamera();

    Output<Poses>* m_output;
    calib::Camera m_camera;
    std::shared_ptr<Message<Poses>> m_poses;
    std::shared_ptr<Message<Distance>> m_distance;
    mutable std::mutex m_mutex;
};

}  // namespace zb::pose
