#pragma once
// Pose tracking: smooths a stream of pose sets and reports the people it is confident of.
//
// In:  "poses", std::vector<zb::types::Pose> with 3-D joint positions (millimetres), on the
//      delivering thread.
// Out: "poses", one message per input message with its timestamp: the poses of the confirmed
//      tracks with filtered joint positions, in the order the tracks were started (empty until
//      a person has been seen ten times).
//
// The tracker lives from the init callback to the deinit callback: every init starts without
// tracks (ids keep counting). A message that arrives while there is no tracker is refused with
// std::logic_error, which the input reports; nothing is sent for it.
//
// A mutex guards the tracker, so several senders may deliver at once and init or deinit may run
// during a delivery: each message is one step of the tracker, taken whole. The result is sent
// after the mutex is let go, so a receiver may feed this body again; results of messages that
// arrive at the same moment may leave in either order.
//
// Not registered as a node type: a host builds it on a node of its own. Neither copyable nor
// movable: the node's callbacks are bound to this body, which owns its tracker alone.
#include <memory>
#include <mutex>
#include <vector>

#include "framework/input.h"
#include "framework/message.h"
#include "framework/output.h"
#include "platform/core/node_base.h"
#include "platform/types/pose.h"
#include "pose/export.h"

namespace zb::pose {

class PoseTracker;

class ZB_POSE_API PoseTracking {
public:
    using Poses = std::vector<types::Pose>;

    explicit PoseTracking(NodeBase& node);
    PoseTracking(const PoseTracking&) = delete;
    PoseTracking& operator=(const PoseTracking&) = delete;
    ~PoseTracking();

private:
    bool init();
    void deinit();
    void onPosesIn(const std::shared_ptr<Message<Poses>>& message);

    Output<Poses>* m_output;
    std::unique_ptr<PoseTracker> m_tracker;
    std::mutex m_mutex;  // guards m_tracker
};

}  // namespace zb::pose
