#pragma once
#include "transport/export.h"

namespace zb::transport {

// One stage of a stage buffer, written by the host: it holds what arrived on one input until the
// stage buffer tells it to pass it on. The stage buffer owns its stages and destroys them
// through this interface.
class ZB_TRANSPORT_API StageBase {
public:
    virtual ~StageBase();

    // True when the stage holds what it is to pass on.
    virtual bool ready() = 0;
    // Passes on what the stage holds. Whether the stage is still ready afterwards is its own affair.
    virtual void forward() = 0;
    // Drops what the stage holds.
    virtual void clear() = 0;
};

}  // namespace zb::transport
