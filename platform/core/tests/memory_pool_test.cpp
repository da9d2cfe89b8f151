/*
 * Tests a memory pool that keeps a list of blocks and reuses released ones of exactly the
 * requested size. The pool draws on an allocator that charges static counters, so a test can lower
 * the limit to force a failure and then count what was taken and given back. The block list is
 * read through a TestAccess specialization, which lets tests compare sizes, addresses, use flags
 * and order at once. The fixture resets the counters before each of its tests and, after
 * destroying the pool, checks that nothing is still charged.
 */
#include "platform/core/memory_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <tuple>
#include <vector>

namespace zb {

// Returns a reference to the live list, so what is read through it follows later changes of the
// pool.
template <typename Alloc>
struct TestAccess<MemoryPool<Alloc>> {
    static const std::vector<typename MemoryPool<Alloc>::Block>& blocks(const MemoryPool<Alloc>& pool)
    {
        return pool.m_blocks;
    }
};

}  // namespace zb

namespace {

// The system allocator behind a byte budget that tests lower to make requests fail, counting what
// the pool takes and gives back.
struct Budget {
    // Static, because allocator objects carry no state and copies of them must charge the same
    // budget.
    static inline std::size_t limit = std::numeric_limits<std::size_t>::max();
    static inline std::size_t live = 0;
    static inline std::size_t allocations = 0;
    static inline std::size_t deallocations = 0;
};

template <typename T>
struct BudgetAllocator {
    using value_type = T;
    BudgetAllocator() = default;
    // Allocators have to be constructible from their counterpart for another value type; there is
    // no state to carry over.
    template <typename U>
    BudgetAllocator(const BudgetAllocator<U>&)
    {
    }

    T* allocate(std::size_t n)
    {
        // Subtracting keeps a huge n from overflowing a sum. This relies on live not exceeding
        // limit, so a test lowers the limit before it allocates.
        if (n > Budget::limit - Budget::live) {
            throw std::bad_alloc();
        }
        Budget::live += n;
        ++Budget::allocations;
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }

    void deallocate(T* p, std::size_t n)
    {
        // The caller must pass the n it allocated with, or live drifts from the real total.
        Budget::live -= n;
        ++Budget::deallocations;
        ::operator delete(p);
    }
};

using Pool = zb::MemoryPool<BudgetAllocator<char>>;
using Access = zb::TestAccess<Pool>;

// (size, address, in use) of every block, in list order.
using BlockView = std::vector<std::tuple<std::size_t, char*, bool>>;

// Copies the values, so a view taken earlier stays comparable after the pool has changed.
BlockView view(const Pool& pool)
{
    BlockView result;
    for (const auto& block : Access::blocks(pool)) {
        result.emplace_back(block.size, block.data, block.inUse);
    }
    return result;
}

class MemoryPoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Budget::limit = std::numeric_limits<std::size_t>::max();
        Budget::live = 0;
        Budget::allocations = 0;
        Budget::deallocations = 0;
    }

    void TearDown() override
    {
        // The pool has to be destroyed before the check, since the blocks it holds count as live
        // until then.
        m_pool.reset();
        EXPECT_EQ(Budget::live, 0u) << "destroying the pool gives every block back";
    }

    Pool& pool() { return *m_pool; }

    std::unique_ptr<Pool> m_pool = std::make_unique<Pool>();
};

TEST_F(MemoryPoolTest, ReusesFreeBlocksOfExactlyTheSizeInListOrder)
{
    char* a = pool().allocate(64);
    char* b = pool().allocate(64);
    char* c = pool().allocate(32);
    ASSERT_NE(a, b);
    pool().release(b);
    pool().release(a);

    // b was released first, yet a comes back: the position in the list decides, not the order of
    // release.
    EXPECT_EQ(pool().allocate(64), a) << "the first free block of the size in list order";
    EXPECT_EQ(pool().allocate(64), b);
    EXPECT_EQ(Budget::allocations, 3u);

    // A free block of another size, smaller or larger, is never taken.
    pool().release(c);
    char* smaller = pool().allocate(16);
    char* larger = pool().allocate(48);
    EXPECT_NE(smaller, c);
    EXPECT_NE(larger, c);
    // Three earlier allocations plus the two new sizes; the free block of 32 served neither 16 nor
    // 48.
    EXPECT_EQ(Budget::allocations, 5u);
    EXPECT_EQ(view(pool()),
              (BlockView{{64, a, true}, {64, b, true}, {32, c, false}, {16, smaller, true}, {48, larger, true}}));
}

TEST_F(MemoryPoolTest, ZeroBytesGiveNullBlocksThatAreReusedAndNeverPileUp)
{
    EXPECT_EQ(pool().allocate(0), nullptr);
    EXPECT_EQ(pool().allocate(0), nullptr);
    EXPECT_EQ(Budget::allocations, 0u);
    EXPECT_EQ(view(pool()), (BlockView{{0, nullptr, true}, {0, nullptr, true}}));

    // Two releases of null free both blocks, whatever order their owners went in.
    pool().release(nullptr);
    pool().release(nullptr);
    EXPECT_EQ(view(pool()), (BlockView{{0, nullptr, false}, {0, nullptr, false}}));

    // Each round takes and frees the same two blocks, so the list still holds two after three
    // rounds.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(pool().allocate(0), nullptr);
        EXPECT_EQ(pool().allocate(0), nullptr);
        pool().release(nullptr);
        pool().release(nullptr);
    }
    EXPECT_EQ(Access::blocks(pool()).size(), 2u);
}

TEST_F(MemoryPoolTest, ReleaseOfAnUnknownAddressChangesNothing)
{
    char* a = pool().allocate(16);
    char* b = pool().allocate(16);
    pool().release(b);
    const BlockView before = view(pool());

    // Three addresses that match no block: a foreign object, the inside of a block, and null. With
    // one block in use and one free, a wrong change of either flag would show.
    int local = 0;
    pool().release(&local);
    pool().release(a + 1);
    pool().release(nullptr);  // no block of size 0 here
    EXPECT_EQ(view(pool()), before);
}

TEST_F(MemoryPoolTest, PurgeRemovesOnlyFreeBlocksAndKeepsTheOthersUsable)
{
    char* a = pool().allocate(10);
    char* b = pool().allocate(20);
    char* c = pool().allocate(30);
    pool().release(b);

    pool().purge();
    EXPECT_EQ(view(pool()), (BlockView{{10, a, true}, {30, c, true}}));
    EXPECT_EQ(Budget::deallocations, 1u);
    // The blocks of 10 and 30 remain; the free one of 20 is gone.
    EXPECT_EQ(Budget::live, 40u);

    // The blocks kept are still the callers': writable, and found again on release.
    std::fill_n(a, 10, 'a');
    std::fill_n(c, 30, 'c');
    pool().release(c);
    EXPECT_EQ(view(pool()), (BlockView{{10, a, true}, {30, c, false}}));
    EXPECT_EQ(pool().allocate(30), c);
    EXPECT_EQ(c[29], 'c');
}

TEST_F(MemoryPoolTest, FailedRequestPurgesFreeBlocksAndRetries)
{
    Budget::limit = 100;
    char* a = pool().allocate(40);
    char* b = pool().allocate(40);
    pool().release(b);

    // 40 + 40 + 50 exceed the budget until the free block is given back.
    char* c = pool().allocate(50);
    ASSERT_NE(c, nullptr);
    // With 80 live only 20 are left for a request of 50. Purging b brings live down to 40, and 50
    // then fits into the remaining 60.
    EXPECT_EQ(Budget::deallocations, 1u);
    EXPECT_EQ(view(pool()), (BlockView{{40, a, true}, {50, c, true}}));
}

TEST_F(MemoryPoolTest, RequestThatCannotBeServedThrowsAndLeavesOnlyBlocksInUse)
{
    Budget::limit = 100;
    char* a = pool().allocate(40);
    // The released block of 30 cannot serve the request for 20, so both stay as free blocks and
    // live reaches 90.
    pool().release(pool().allocate(30));
    pool().release(pool().allocate(20));

    // Even after both free blocks are purged, 40 are live and 70 exceeds the remaining 60, so the
    // retry fails too.
    EXPECT_THROW(pool().allocate(70), std::bad_alloc);
    EXPECT_EQ(view(pool()), (BlockView{{40, a, true}}));
    EXPECT_EQ(Budget::live, 40u);

    // The pool keeps working afterwards.
    Budget::limit = std::numeric_limits<std::size_t>::max();
    EXPECT_NE(pool().allocate(70), nullptr);
}

TEST(MemoryPoolSystemAllocatorTest, SizeTheAllocatorRefusesEndsInBadAlloc)
{
    zb::MemoryPool<std::allocator<char>> pool;
    char* kept = pool.allocate(8);
    pool.release(pool.allocate(16));

    EXPECT_THROW(pool.allocate(std::numeric_limits<std::size_t>::max()), std::bad_alloc);
    const auto& blocks = zb::TestAccess<zb::MemoryPool<std::allocator<char>>>::blocks(pool);
    // The free block of 16 went in the purge before the retry; the one still in use survives the
    // failure.
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].data, kept);
    EXPECT_TRUE(blocks[0].inUse);
}

TEST_F(MemoryPoolTest, BlocksMoveTheirMemoryAndGiveItBackOnce)
{
    using Block = Pool::Block;
    BudgetAllocator<char> alloc;
    char* first = alloc.allocate(8);
    char* second = alloc.allocate(4);
    {
        Block source(8, first, true, 5);
        Block moved(std::move(source));
        EXPECT_EQ(std::tie(moved.size, moved.data, moved.inUse, moved.counter),
                  std::make_tuple(std::size_t{8}, first, true, std::int64_t{5}));
        // The source is emptied as well, so its destructor has no memory to give back a second
        // time.
        EXPECT_EQ(std::tie(source.size, source.data, source.inUse, source.counter),
                  std::make_tuple(std::size_t{0}, static_cast<char*>(nullptr), false, std::int64_t{0}));

        Block target(4, second, false, 0);
        target = std::move(moved);
        EXPECT_EQ(Budget::deallocations, 1u) << "the target's own memory goes back first";
        EXPECT_EQ(target.data, first);
        EXPECT_EQ(moved.data, nullptr);
    }
    // One deallocation came from the assignment and one from the destructor of target; the two
    // emptied blocks added none.
    EXPECT_EQ(Budget::deallocations, 2u);
    EXPECT_EQ(Budget::live, 0u);
}

}  // namespace
