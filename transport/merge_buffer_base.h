#pragma once
#include <cstdint>

#include "transport/export.h"

namespace zb::transport {

// One merge buffer of a thread merge, written by the host: a queue of timestamped frames that
// arrive on one input. The thread merge owns its buffers and destroys them through this
// interface.
//
// The merge's worker calls size, frontTimestamp, dropFront and forward from its own thread, while
// frames arrive on the threads that deliver them: a buffer guards its own frame storage, since
// the merge gives it no lock for that.
class ZB_TRANSPORT_API MergeBufferBase {
public:
    virtual ~MergeBufferBase();

    // The number of frames held.
    virtual std::uint64_t size() = 0;
    // Passes the front frame on and takes it out of the buffer.
    virtual void forward() = 0;
    // Drops every frame held.
    virtual void clear() = 0;
    // True for every buffer when the node starts (before its worker runs), false when it stops
    // (after its worker has ended); the merge gives the flag no other meaning.
    virtual void setEnabled(bool enabled) = 0;
    // The front frame's timestamp in microseconds; called only while size() is not 0.
    virtual std::int64_t frontTimestamp() = 0;
    // Discards the front frame without passing it on; called only while size() is not 0.
    virtual void dropFront() = 0;
};

}  // namespace zb::transport
