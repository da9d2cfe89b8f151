#pragma once
#include <memory>
#include <string>

#include "platform/core/object.h"

namespace zb {

class MessageBase;
namespace detail {
struct InputLink;
}

// A node's input port. Outputs deliver to it by calling receive on the sending thread.
//
// Outputs reach an input only through its link, which the input closes before it is destroyed:
// closing makes every output skip the input from then on and waits until the deliveries already
// inside receive have left, so no output ever calls into a destroyed input, whichever thread
// connects, disconnects, sends or destroys.
class ZB_CORE_API InputBase : public Object {
public:
    InputBase();
    ~InputBase() override;

    virtual void receive(const std::shared_ptr<MessageBase>& message) = 0;
    virtual std::string typeName() const = 0;
    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isPaused() const = 0;
    virtual void setPaused(bool paused) = 0;

    // Stops all deliveries from outputs and waits for those under way. Derived inputs call it
    // first thing in their destructor (after releasing any sender they hold), because a delivery
    // must not reach an input whose derived part is gone. Calling it again does nothing.
    // Must not be called from inside one of this input's own deliveries.
    void detach();

    // True while the calling thread is inside a delivery to this input: an output's send to it,
    // or a receive that marks itself (below). Whoever would destroy the input asks first, since
    // the destruction would wait for that delivery, which waits for the destruction.
    bool isDeliveringOnThisThread() const;

protected:
    // Marks the calling thread as delivering to the input for as long as it lives; a receive
    // that can be called directly, not only through an output, makes one first.
    class ZB_CORE_API DeliveryMark {
    public:
        explicit DeliveryMark(const InputBase& input);
        ~DeliveryMark();
        DeliveryMark(const DeliveryMark&) = delete;
        DeliveryMark& operator=(const DeliveryMark&) = delete;

    private:
        friend class InputBase;
        static const DeliveryMark*& innermost();  // of the calling thread
        const InputBase* m_input;
        const DeliveryMark* m_outer;
    };

private:
    friend class OutputBase;
    friend class NodeBase;
    std::shared_ptr<detail::InputLink> m_link;
    bool m_reserved = false;  // see NodeBase::addReservedInput; set before the node holds it
};

}  // namespace zb
