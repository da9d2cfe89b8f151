#pragma once
// A typed input and its gate.
//
// receive runs on the sending thread: it checks the message's type name against the input's,
// holds the sender while the input is paused, drops the message while it is disabled, and
// otherwise calls the body's callback. What the callback throws of the std::exception family
// is printed on standard output ("Input <name>: Exception occured in callback function: <what>")
// and the message is dropped; anything else reaches the sender. Several senders may be inside
// at once, so a callback may run on several threads at the same time.
//
// Destroying an input releases the senders held by its pause and waits until every sender has
// left receive, so none of them touches the destroyed input.
// The node refuses to remove an input from inside one of the input's own deliveries (its callback, or
// anything the callback calls on the same thread), which would wait for itself.
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "framework/message.h"
#include "framework/print_line.h"
#include "framework/type_name.h"
#include "platform/core/input_base.h"
#include "platform/core/node_base.h"

namespace zb {

template <typename T>
class Input : public InputBase {
public:
    using Callback = std::function<void(const std::shared_ptr<Message<T>>&)>;

    explicit Input(Callback callback) : m_callback(std::move(callback)) {}

    ~Input() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_enabled = false;
        }
        m_condition.notify_all();
        detach();
        std::unique_lock<std::mutex> lock(m_mutex);
        m_condition.wait(lock, [this] { return m_inside == 0; });
    }

    void receive(const std::shared_ptr<MessageBase>& message) override
    {
        const std::string expected = typeName();
        const std::string received = message->typeName();
        if (received != expected) {
            throw std::invalid_argument("data type mismatch (" + received + " != " + expected + ")");
        }

        Inside inside(*this);
        const DeliveryMark mark(*this);
        bool enabled = false;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_condition.wait(lock, [this] { return !(m_enabled && m_paused); });
            enabled = m_enabled;
        }
        if (!enabled)
            return;

        try {
            // A message of a foreign class that only claims the type name has no payload to give.
            auto typed = std::dynamic_pointer_cast<Message<T>>(message);
            if (!typed)
                throw std::invalid_argument("message is not a zb::Message<" + expected + ">");
            m_callback(typed);
        } catch (const std::exception& e) {
            printLine(std::cout, "Input " + name() + ": Exception occured in callback function: " + e.what());
        }
    }

    std::string typeName() const override { return zb::typeName<T>(); }
    bool isEnabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override { setFlag(m_enabled, enabled); }
    bool isPaused() const override { return m_paused; }
    void setPaused(bool paused) override { setFlag(m_paused, paused); }

private:
    // Leaves the count of senders inside receive however receive ends.
    struct Inside {
        explicit Inside(Input& in) : input(in)
        {
            std::lock_guard<std::mutex> lock(input.m_mutex);
            ++input.m_inside;
        }
        ~Inside()
        {
            std::lock_guard<std::mutex> lock(input.m_mutex);
            if (--input.m_inside == 0)
                input.m_condition.notify_all();
        }
        Input& input;
    };

    void setFlag(std::atomic<bool>& flag, bool value)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            flag = value;
        }
        m_condition.notify_all();
    }

    Callback m_callback;
    std::atomic<bool> m_enabled{true};
    std::atomic<bool> m_paused{false};
    std::mutex m_mutex;
    std::condition_variable m_condition;
    int m_inside = 0;  // senders inside receive, under m_mutex
};

// Makes an input that calls `callback`, hands it to the node under `name` and returns it.
template <typename T>
Input<T>* createInput(NodeBase& node, const std::string& name, typename Input<T>::Callback callback)
{
    auto* input = new Input<T>(std::move(callback));
    node.addInput(name, std::unique_ptr<InputBase>(input));
    return input;
}

// The same for an input that a part of the body is fed by and holds on to: see
// NodeBase::addReservedInput.
template <typename T>
Input<T>* createReservedInput(NodeBase& node, const std::string& name, typename Input<T>::Callback callback)
{
    auto* input = new Input<T>(std::move(callback));
    node.addReservedInput(name, std::unique_ptr<InputBase>(input));
    return input;
}

}  // namespace zb
