/*
 * Runs rounds over named stages, which forward only once all of them are ready. A delivery enters
 * through arrive, which stores the message and tries a round; process tries one on demand. m_mutex
 * guards the stages, the ports and each round, and adding or removing a name takes m_changeMutex
 * before it.
 */
#include "transport/stage_buffer.h"

#include <stdexcept>

#include "framework/node.h"

namespace zb::transport {

StageBase::~StageBase() = default;

StageBuffer::StageBuffer(NodeBase& node) : m_node(&node)
{
    node.setDeinitCallback([this] { clearBuffers(); });
}

StageBuffer::~StageBuffer() = default;

void StageBuffer::add(const std::string& name, std::unique_ptr<StageBase> stage)
{
    // Checked before m_changeMutex is taken: a delivery waiting for that lock could block a
    // removal that is itself waiting for the delivery to end.
    m_mutex.refuseInside("StageBuffer", "add", name);
    if (!stage)
        throw std::invalid_argument("cannot add an empty stage as " + name);
    std::lock_guard<std::mutex> changing(m_changeMutex);
    // removeHeld locks m_mutex itself and may wait for deliveries that need it, so m_mutex is
    // taken only afterwards. A round that runs in between does not see this name.
    removeHeld(name);
    std::lock_guard<detail::BodyMutex> lock(m_mutex);
    m_stages[name] = std::move(stage);
}

void StageBuffer::adopt(const std::string& name, std::unique_ptr<LatestMessageStage> stage, detail::PortPair ports)
{
    std::lock_guard<detail::BodyMutex> lock(m_mutex);
    m_stages[name] = std::move(stage);
    m_ports[name] = ports;
}

void StageBuffer::arrive(LatestMessageStage& stage, const std::shared_ptr<MessageBase>& message)
{
    std::lock_guard<detail::BodyMutex> lock(m_mutex);
    stage.hold(message);
    processStages();
}

void StageBuffer::process()
{
    m_mutex.refuseInside("StageBuffer", "process");
    std::lock_guard<detail::BodyMutex> lock(m_mutex);
    processStages();
}

void StageBuffer::processStages()
{
    // With a ready and b not, this returns before a forwards; with no stages, both loops do
    // nothing.
    for (auto& [name, stage] : m_stages) {
        if (!stage->ready())
            return;
    }
    for (auto& [name, stage] : m_stages)
        stage->forward();
}

void StageBuffer::clearBuffers()
{
    m_mutex.refuseInside("StageBuffer", "clear");
    std::lock_guard<detail::BodyMutex> lock(m_mutex);
    for (auto& [name, stage] : m_stages)
        stage->clear();
}

void StageBuffer::remove(const std::string& name)
{
    m_mutex.refuseInside("StageBuffer", "remove", name);
    std::lock_guard<std::mutex> changing(m_changeMutex);
    removeHeld(name);
}

void StageBuffer::removeHeld(const std::string& name)
{
    detail::removePart(*m_node, m_mutex, m_stages, m_ports, name);
}

}  // namespace zb::transport
