#include "framework/matrix.h"
#include "framework/memory_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace zb {

template <typename Alloc>
struct TestAccess<MemoryPool<Alloc>> {
    static std::size_t blockCount(MemoryPool<Alloc>& pool)
    {
        std::lock_guard<std::mutex> lock(pool.m_mutex);
        return pool.m_blocks.size();
    }
};

}  // namespace zb

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 2000;

// Each thread fills what it gets with its own byte and checks the byte before giving it back, so a
// block handed to two holders at once shows as a foreign byte. Sizes repeat across threads (0
// included) so that blocks are reused and purged under contention.
TEST(MemoryPoolThreadsTest, ConcurrentAllocateReleaseAndPurgeHandEachBlockToOneHolder)
{
    zb::MemoryPool<std::allocator<char>> pool;
    const std::size_t sizes[] = {0, 24, 24, 100, 4096};
    std::atomic<int> foreign{0};

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const char mark = static_cast<char>('A' + t);
            std::vector<std::pair<char*, std::size_t>> held;
            for (int round = 0; round < kRounds; ++round) {
                const std::size_t bytes = sizes[(round + t) % std::size(sizes)];
                char* p = pool.allocate(bytes);
                std::fill_n(p, bytes, mark);
                held.emplace_back(p, bytes);
                if (held.size() == 3 || round == kRounds - 1) {
                    for (const auto& [q, n] : held) {
                        if (std::count(q, q + n, mark) != static_cast<std::ptrdiff_t>(n)) {
                            ++foreign;
                        }
                        pool.release(q);
                    }
                    held.clear();
                }
                if (t == 0 && round % 64 == 0) {
                    pool.purge();
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }

    EXPECT_EQ(foreign.load(), 0);
    pool.purge();
    EXPECT_EQ(zb::TestAccess<zb::MemoryPool<std::allocator<char>>>::blockCount(pool), 0u) << "every block was released";
}

// Matrices made on one thread and dropped on another, through the process-wide pool: each slot
// holds a matrix and the value it was filled with.
TEST(MemoryPoolThreadsTest, MatricesPassedBetweenThreadsKeepTheirValues)
{
    using Frame = zb::types::Matrix<zb::uint16, 1>;
    struct Slot {
        std::mutex mutex;
        zb::uint16 value = 0;
        Frame frame;
    };
    std::vector<Slot> slots(4);
    std::atomic<int> corrupted{0};

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds / 4; ++round) {
                const auto value = static_cast<zb::uint16>(t * kRounds + round + 1);
                Frame mine(16 + round % 3, 20, value);
                // Still shares the buffer while another thread may take the frame out of the slot.
                const Frame keep = mine;
                Slot& slot = slots[(round + t) % slots.size()];
                zb::uint16 previousValue = 0;
                Frame previous;
                {
                    std::lock_guard<std::mutex> lock(slot.mutex);
                    previous = std::exchange(slot.frame, std::move(mine));
                    previousValue = std::exchange(slot.value, value);
                }
                const zb::uint16* data = previous.buffer().data();
                if (!std::all_of(data, data + previous.buffer().size(),
                                 [&](zb::uint16 v) { return v == previousValue; })) {
                    ++corrupted;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(corrupted.load(), 0);
}

}  // namespace
