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
    auto tracker = std::make_unique<PoseTracker>();
    tracker->setProcessNoise(0.01f);
    tracker->setMeasurementNoise(0.01f);
    tracker->setMaxDistance(500.0f);
    tracker->setMinHits(10);
    tracker->setMaxMisses(10);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tracker = std::move(tracker);
    return true;
}

void PoseTracking::deinit()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tracker.reset();
}

void PoseTracking::onPosesIn(const std::shared_ptr<Message<Poses>>& message)
{
    const std::int64_t ts = message->timestamp();
    std::shared_ptr<Message<Poses>> out;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_tracker)
            throw std::logic_error("pose tracker not initialised");
        m_tracker->predict(ts);
        m_tracker->associate(message->m_data, ts);
        m_tracker->prune();
        out = Message<Poses>::create(ts, m_tracker->report());
    }
    m_output->send(out);
}

}  // namespace zb::pose
