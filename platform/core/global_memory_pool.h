#pragma once
// The process-wide memory pool that every library's matrix buffers share.

#include "platform/core/export.h"

#include <memory>

namespace zb {

template <typename Alloc>
class MemoryPool;

// The one pool of the process. It exists before the first allocation through it and is never
// destroyed, so buffers released by static destructors at exit still find it.
ZB_CORE_API MemoryPool<std::allocator<char>>& globalMemoryPool();

}  // namespace zb
