#include "platform/core/global_memory_pool.h"

#include "platform/core/memory_pool.h"

namespace zb {

MemoryPool<std::allocator<char>>& globalMemoryPool()
{
    // Built on first use, which precedes any allocation, and deliberately never destroyed:
    // static objects of other libraries may drop their last matrix after this library's own
    // statics are gone.
    static MemoryPool<std::allocator<char>>* const pool = new MemoryPool<std::allocator<char>>();
    return *pool;
}

}  // namespace zb
