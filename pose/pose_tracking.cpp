#include "pose/pose_tracking.h"

#include <stdexcept>

#include "pose/pose_tracker.h"

namespace zb::pose {

PoseTracking::PoseTracking(NodeBase& node) : m_output(nullptr)
{
    node.setInitCallback([this] { return init(); });
    node.setDeinitCallback([this] { deinit(); });
    createInput<Poses>(node, "poses", [this](const std::shared_ptr<Message<Poses>>& m) { onPosesIn(m); });
    m_output = new Output<Poses>();
    node.addOutput("poses", std::unique_ptr<OutputBase>(m_output));
}

PoseTracking::~PoseTracking() = default;

bool PoseTracking::init()
{
    m_tracker = std::make_unique<PoseTracker>();
    m_tracker->setProcessNoise(0.01f);
    m_tracker->setMeasurementNoise(0.01f);
    m_tracker->setMaxDistance(500.0f);
    m_tracker->setMinHits(10);
    m_tracker->setMaxMisses(10);
    return true;
}

void PoseTracking::deinit()
{
    m_tracker.reset();
}

void PoseTracking::onPosesIn(const std::shared_ptr<Message<Poses>>& message)
{
    if (!m_tracker)
        throw std::logic_error("pose tracker not initialised");
    const std::int64_t ts = message->timestamp();
    m_tracker->predict(ts);
    m_tracker->associate(message->m_data, ts);
    m_tracker->prune();
    m_output->send(Message<Poses>::create(ts, m_tracker->report()));
}

}  // namespace zb::pose
