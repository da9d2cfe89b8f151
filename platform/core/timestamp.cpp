/*
 * Reads the system clock, so later calls can return smaller values after a clock adjustment.
 */
#include "platform/core/timestamp.h"

#include <chrono>

namespace zb {

std::int64_t timestamp_us()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace zb
