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
    if (!stage)
        throw std::invalid_argument("cannot add an empty stage as " + name);
    m_stages[name] = std::move(stage);
}

void StageBuffer::process()
{
    for (auto& [name, stage] : m_stages) {
        if (!stage->ready())
            return;
    }
    for (auto& [name, stage] : m_stages)
        stage->forward();
}

void StageBuffer::clearBuffers()
{
    for (auto& [name, stage] : m_stages)
        stage->clear();
}

void StageBuffer::remove(const std::string& name)
{
    auto it = m_stages.find(name);
    if (it == m_stages.end())
        return;
    // Destroyed outside the table, so that a stage whose destructor looks at the table does not
    // find itself half gone.
    std::unique_ptr<StageBase> doomed = std::move(it->second);
    m_stages.erase(it);
}

}  // namespace zb::transport

ZB_REGISTER_NODE("StageBuffer", zb::transport::StageBuffer)
