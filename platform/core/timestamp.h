#pragma once
#include <cstdint>

#include "platform/core/export.h"

namespace zb {

// Now, in microseconds since the Unix epoch (wall-clock time).
ZB_CORE_API std::int64_t timestamp_us();

}  // namespace zb
