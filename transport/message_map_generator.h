#pragma once
// Message-map generator body: gathers one message from each of several named inputs into one
// message.
//
// In:  the inputs that the host adds with addInput, one per name, each of its own message type,
//      on whatever thread delivers to them. A message that arrives while its input's entry is
//      still filled replaces the older one.
// Out: "out", zb::MessageMap (input name to message), sent as soon as every entry holds a message,
//      stamped with the timestamp of the message under the smallest name in byte order; the
//      entries are then emptied and collecting starts anew.
//
// The body is not registered as a node type; hosts build it into their own nodes.
// A mutex guards the entries, and the map is sent while it is held: a receiver of "out" must not
// call back into the same body (addInput and remove are refused there with std::logic_error).
// If the send throws, the entries keep their messages. The body sends through "out" by its
// address, so "out" is reserved on the node: an output that the host adds under that name is
// refused with std::invalid_argument.
#include <memory>
#include <mutex>
#include <string>

#include "framework/input.h"
#include "framework/message.h"
#include "framework/output.h"
#include "framework/type_name.h"
#include "platform/core/node_base.h"
#include "transport/body_mutex.h"
#include "transport/export.h"

namespace zb::transport {

class ZB_TRANSPORT_API MessageMapGenerator {
public:
    // Creates the output "out"; binds no lifecycle callback and creates no input.
    explicit MessageMapGenerator(NodeBase& node);
    ~MessageMapGenerator();
    MessageMapGenerator(const MessageMapGenerator&) = delete;
    MessageMapGenerator& operator=(const MessageMapGenerator&) = delete;

    // Adds an empty entry under `name` and the node input of that name for messages of T, whose
    // callback fills the entry. An input held under that name already is replaced; an entry that
    // holds a message keeps it.
    template <typename T>
    Input<T>* addInput(const std::string& name)
    {
        m_mutex.refuseInside("MessageMapGenerator", "add", name);
        {
            std::lock_guard<detail::BodyMutex> lock(m_mutex);
            m_messages.emplace(name, nullptr);
        }
        return createInput<T>(*m_node, name,
                              [this, name](const std::shared_ptr<Message<T>>& message) { store(name, message); });
    }

    // Removes the node's input of that name, if any, then its entry, and sends the map of the
    // remaining entries if they are all filled. An unknown name changes nothing.
    // Called from a callback of the input it removes, or from a receiver of "out", it is refused
    // with std::logic_error.
    void remove(const std::string& name);

private:
    void store(const std::string& name, const std::shared_ptr<MessageBase>& message);
    // The gathering step; the caller holds m_mutex.
    void process();

    NodeBase* m_node;
    Output<MessageMap>* m_output;
    MessageMap m_messages;  // an empty pointer: that input has no message yet
    detail::BodyMutex m_mutex;
};

}  // namespace zb::transport
