// A plug-in for the tests: one node type that counts what it receives and echoes it.
#include <atomic>
#include <cstdint>

#include "framework/input.h"
#include "framework/node.h"
#include "framework/output.h"

namespace {

class Echo {
public:
    explicit Echo(zb::NodeBase& node) : m_output(new zb::Output<std::int32_t>())
    {
        zb::createInput<std::int32_t>(node, "in", [this](const std::shared_ptr<zb::Message<std::int32_t>>& message) {
            m_output->send(zb::Message<std::int32_t>::create(message->timestamp(), message->m_data + 1));
        });
        node.addOutput("out", std::unique_ptr<zb::OutputBase>(m_output));
    }

private:
    zb::Output<std::int32_t>* m_output;
};

}  // namespace

ZB_REGISTER_NODE("TestEcho", Echo)
