#pragma once
// The allocator that makes the process-wide memory pool the source of a buffer's memory.

#include "framework/memory_pool.h"
#include "platform/core/global_memory_pool.h"

#include <cstddef>
#include <limits>
#include <new>

namespace zb {

template <typename T>
class DefaultPoolAllocator {
public:
    using value_type = T;

    DefaultPoolAllocator() noexcept = default;
    template <typename U>
    DefaultPoolAllocator(const DefaultPoolAllocator<U>&) noexcept
    {
    }

    // n values of T are n·sizeof(T) bytes of the pool; a count whose bytes do not fit a size_t
    // is refused as too large instead of wrapping round to a small block.
    T* allocate(std::size_t n)
    {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        return reinterpret_cast<T*>(globalMemoryPool().allocate(n * sizeof(T)));
    }

    // The pool finds the block by its address; the count is not needed.
    void deallocate(T* p, std::size_t) { globalMemoryPool().release(p); }
};

template <typename T, typename U>
bool operator==(const DefaultPoolAllocator<T>&, const DefaultPoolAllocator<U>&) noexcept
{
    return true;
}

template <typename T, typename U>
bool operator!=(const DefaultPoolAllocator<T>&, const DefaultPoolAllocator<U>&) noexcept
{
    return false;
}

}  // namespace zb
