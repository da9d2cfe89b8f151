#pragma once
// A pool of memory blocks reused by exact byte size.
//
// Every matrix buffer of every library takes its memory from one process-wide pool and gives it
// back there, so that a stream of equally sized frames cycles through a few blocks instead of
// calling the system allocator per frame. Blocks are never split or merged and stay in the pool
// until an allocation fails; then the free ones are purged and the allocation is tried once more.
//
// All libraries compile these operations themselves and run them on the one shared object
// (zb::globalMemoryPool()), so the layout of the class and of Block must not change between
// libraries: keep the fields and their order as they are.
//
// Threads: any thread may allocate and release. The mutex is held only while the list is searched
// or changed, never while memory is obtained from Alloc.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace zb {

// Defined by tests only, to look at the private state of the kit's classes.
template <typename T>
struct TestAccess;

template <typename Alloc>
class MemoryPool {
    using AllocTraits = std::allocator_traits<Alloc>;

public:
    // One block of memory held by the pool. It owns its memory and gives it back to Alloc when
    // destroyed; blocks are moved, never copied.
    struct Block {
        std::size_t size = 0;      // byte size, exactly as requested
        char* data = nullptr;      // null for a block of size 0
        bool inUse = false;        // handed out
        std::int64_t counter = 0;  // reset whenever the block is handed out

        Block() noexcept = default;
        Block(std::size_t bytes, char* memory, bool used, std::int64_t count) noexcept
            : size(bytes), data(memory), inUse(used), counter(count)
        {
        }
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;

        Block(Block&& other) noexcept
            : size(std::exchange(other.size, 0)), data(std::exchange(other.data, nullptr)),
              inUse(std::exchange(other.inUse, false)), counter(std::exchange(other.counter, 0))
        {
        }

        Block& operator=(Block&& other) noexcept
        {
            if (this != &other) {
                freeMemory();
                size = std::exchange(other.size, 0);
                data = std::exchange(other.data, nullptr);
                inUse = std::exchange(other.inUse, false);
                counter = std::exchange(other.counter, 0);
            }
            return *this;
        }

        ~Block() { freeMemory(); }

    private:
        void freeMemory() noexcept
        {
            if (data != nullptr) {
                Alloc alloc;
                AllocTraits::deallocate(alloc, data, size);
                data = nullptr;
            }
        }
    };

    MemoryPool() = default;
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // Memory of exactly `bytes` bytes: the first free block of that size, or a new block.
    // 0 bytes give a null address. Throws std::bad_alloc when the request cannot be served even
    // after the free blocks have been purged.
    char* allocate(std::size_t bytes)
    {
        try {
            return allocateOnce(bytes);
        } catch (const std::bad_alloc&) {
        }
        // The free blocks may be what stands in the way; one retry without them is enough, since
        // a second purge could only find blocks that other threads released meanwhile.
        purge();
        return allocateOnce(bytes);
    }

    // The block at address p becomes free; its memory stays in the pool. Unknown addresses are
    // ignored.
    void release(void* p)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Blocks of size 0 all have the null address. Freeing one that is free already would
        // leave another one in use for ever, and each such block would be followed by a new one,
        // so the first one still in use is the one to free.
        for (Block& block : m_blocks) {
            if (block.data == p && block.inUse) {
                block.inUse = false;
                return;
            }
        }
    }

    // Removes every free block and gives its memory back to Alloc; blocks in use stay, in order.
    void purge()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_blocks.erase(
            std::remove_if(m_blocks.begin(), m_blocks.end(), [](const Block& block) { return !block.inUse; }),
            m_blocks.end());
    }

private:
    template <typename T>
    friend struct TestAccess;

    char* allocateOnce(std::size_t bytes)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (Block& block : m_blocks) {
                if (!block.inUse && block.size == bytes) {
                    block.inUse = true;
                    block.counter = 0;
                    return block.data;
                }
            }
        }

        Alloc alloc;
        char* memory = bytes == 0 ? nullptr : AllocTraits::allocate(alloc, bytes);
        try {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_blocks.emplace_back(bytes, memory, true, 0);
            return m_blocks.back().data;
        } catch (...) {
            if (memory != nullptr) {
                AllocTraits::deallocate(alloc, memory, bytes);
            }
            throw;
        }
    }

    std::vector<Block> m_blocks;
    std::mutex m_mutex;
};

}  // namespace zb
