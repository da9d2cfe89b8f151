#pragma once
// The stage that StageBuffer::addInput makes: it keeps the latest message of one input and passes
// it on through one output of the stage buffer's node.
//
// It has no lock of its own: the stage buffer calls it only under its mutex, and so does the
// input that feeds it.
#include <memory>

#include "platform/core/message_base.h"
#include "platform/core/output_base.h"
#include "transport/export.h"
#include "transport/stage_base.h"

namespace zb::transport {

class ZB_TRANSPORT_API LatestMessageStage : public StageBase {
public:
    // Forwards through `output`, which must outlive the stage.
    explicit LatestMessageStage(OutputBase& output);
    ~LatestMessageStage() override;
    LatestMessageStage(const LatestMessageStage&) = delete;
    LatestMessageStage& operator=(const LatestMessageStage&) = delete;

    // Keeps the message in place of the one held.
    void hold(const std::shared_ptr<MessageBase>& message);

    // True while a message is held.
    bool ready() override;
    // Sends the held message and lets go of it, so that each message is passed on once.
    void forward() override;
    void clear() override;

private:
    OutputBase& m_output;
    std::shared_ptr<MessageBase> m_held;
};

}  // namespace zb::transport
