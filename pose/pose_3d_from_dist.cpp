/*
 * Turns a held set of poses and a held distance image into poses with positions in space. Each
 * input callback takes the mutex, stores its message and calls process, which returns at once
 * until both are there. For each pose it makes a first estimate per joint, takes the median of the
 * person and refines the joints against that median, all in camera coordinates, and only then
 * converts to world coordinates.
 */
#include "pose/pose_3d_from_dist.h"

#include "framework/mat.h"
#include "pose/pose_lifting.h"

namespace zb::pose {

Pose3dFromDist::Pose3dFromDist(NodeBase& node) : m_output(nullptr)
{
    // The callbacks capture this, so the body must stay at its address for as long as the node can
    // deliver to it.
    createInput<Poses>(node, "poses", [this](const std::shared_ptr<Message<Poses>>& m) { onPosesIn(m); });
    createInput<Distance>(node, "distance", [this](const std::shared_ptr<Message<Distance>>& m) { onDistanceIn(m); });
    m_output = new Output<Poses>();
    // The node takes ownership here; m_output is a plain pointer that stays valid only while the
    // node keeps the output.
    node.addOutput("poses", std::unique_ptr<OutputBase>(m_output));
}

Pose3dFromDist::Pose3dFromDist(const Pose3dFromDist& other) : m_output(nullptr), m_camera(other.copyCamera()) {}

Pose3dFromDist::Pose3dFromDist(Pose3dFromDist&& other) : m_output(nullptr), m_camera(other.takeCamera()) {}

Pose3dFromDist& Pose3dFromDist::operator=(const Pose3dFromDist& other)
{
    // Without this check a self-assignment would lock the same mutex twice, which is undefined.
    // scoped_lock takes both mutexes without deadlock, even when two bodies are assigned to each
    // other at once.
    if (this != &other) {
        std::scoped_lock lock(m_mutex, other.m_mutex);
        m_camera = other.m_camera;
    }
    return *this;
}

Pose3dFromDist& Pose3dFromDist::operator=(Pose3dFromDist&& other)
{
    if (this != &other) {
        std::scoped_lock lock(m_mutex, other.m_mutex);
        m_camera = std::move(other.m_camera);
    }
    return *this;
}

calib::Camera Pose3dFromDist::copyCamera() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_camera;
}

calib::Camera Pose3dFromDist::takeCamera()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::move(m_camera);
}

void Pose3dFromDist::setCameraModel(const calib::Camera& camera)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_camera = camera;
}

void Pose3dFromDist::onPosesIn(const std::shared_ptr<Message<Poses>>& message)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_poses = message;
    process(lock);
}

void Pose3dFromDist::onDistanceIn(const std::shared_ptr<Message<Distance>>& message)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_distance = message;
    process(lock);
}

void Pose3dFromDist::process(std::unique_lock<std::mutex>& lock)
{
    if (!m_poses || !m_distance)
        return;

    auto out = Message<Poses>::create(m_poses->timestamp(), m_poses->m_data);
    const Distance& image = m_distance->m_data;
    const calib::Intrinsic& intrinsic = m_camera.intrinsic();

    // The inverse of the extrinsic's world-to-camera map, Rᵀ·(p − t), in single precision.
    const types::Mat<double, 3, 3> rotation = m_camera.extrinsic().rotMat();
    const types::Mat<double, 3, 1> translation = m_camera.extrinsic().t();
    float R[3][3];
    float t[3];
    for (int i = 0; i < 3; ++i) {
        t[i] = static_cast<float>(translation(i, 0));
        for (int j = 0; j < 3; ++j)
            R[i][j] = static_cast<float>(rotation(i, j));
    }

    for (types::Pose& pose : out->m_data) {
        for (auto& [kind, joint] : pose.joints) {
            (void)kind;
            if (!joint.pixel)
                continue;
            // The 0 for "no distance" leaves the joint's position untouched, so a joint without
            // one stays out of the median below.
            const uint16 d = lookupDistance(image, *joint.pixel);
            if (d == 0)
                continue;
            joint.position = pixelToPoint(static_cast<float>(joint.pixel->x), static_cast<float>(joint.pixel->y),
                                          intrinsic, static_cast<float>(d));
        }

        // Needs the first estimates of all joints, so it cannot be merged into the loop above.
        const types::Point3d<float> m = medianPosition(pose);

        for (auto& [kind, joint] : pose.joints) {
            (void)kind;
            if (joint.position && joint.pixel)
                refineJointPosition(joint, image, intrinsic, m);
        }

        for (auto& [kind, joint] : pose.joints) {
            (void)kind;
            if (!joint.position)
                continue;
            // With no rotation and t = (0, 0, 100), a camera point (0, 0, 1500) becomes (0, 0,
            // 1400). The index order R[row][i] below applies the transpose.
            const float q[3] = {joint.position->x - t[0], joint.position->y - t[1], joint.position->z - t[2]};
            float p[3];
            for (int i = 0; i < 3; ++i)
                p[i] = R[0][i] * q[0] + R[1][i] * q[1] + R[2][i] * q[2];
            joint.position = types::Point3d<float>{p[0], p[1], p[2]};
        }
    }

    m_poses.reset();
    m_distance.reset();
    lock.unlock();
    m_output->send(out);
}

}  // namespace zb::pose
