#pragma once
#include <cstdint>
#include <string>

#include "platform/core/export.h"

namespace zb {

// What the framework sees of a message: its payload's type-name string and its timestamp in
// microseconds. Messages are immutable once sent; see framework/message.h for the payload.
class ZB_CORE_API MessageBase {
public:
    MessageBase() = default;
    virtual ~MessageBase();
    virtual std::string typeName() const = 0;
    virtual std::int64_t timestamp() const = 0;
    virtual void setTimestamp(std::int64_t timestamp) = 0;
};

}  // namespace zb
