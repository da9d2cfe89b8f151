#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/object.h"

namespace zb {

class InputBase;
class MessageBase;
namespace detail {
struct InputLink;
}

// A node's output port: the list of inputs it feeds.
//
// send calls receive of every connected input, one after the other, on the calling thread.
// If a receive throws, the others still get the message and the first exception then reaches
// the sender, so one failing receiver cannot starve the rest. Connecting, disconnecting and
// sending may happen on different threads; a send works on the list as it was when it began.
class ZB_CORE_API OutputBase : public Object {
public:
    OutputBase();
    ~OutputBase() override;

    virtual std::string typeName() const = 0;

    // Throws std::invalid_argument when the two ports carry different payload types.
    // Connecting an input twice is the same as connecting it once.
    void connect(InputBase& input);
    void disconnect(InputBase& input);
    bool isConnected(const InputBase& input) const;
    std::size_t connectionCount() const;

    void send(const std::shared_ptr<MessageBase>& message);

private:
    friend class NodeBase;
    using Links = std::vector<std::shared_ptr<detail::InputLink>>;
    mutable std::mutex m_mutex;
    std::shared_ptr<const Links> m_links;  // replaced, never changed, so a send needs no copy
    bool m_reserved = false;               // see NodeBase::addReservedOutput; set before the node holds it
};

}  // namespace zb
