#include "calib/lut_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zb::calib {
namespace {

using Table = LutCache::Table;

LutCache::Key keyOf(int i)
{
    Camera first;
    Camera second;
    second.extrinsic().setC(types::Mat<double, 3, 1>{60.0 + i, 0, 0});
    return LutCache::Key{first, second};
}

// Each thread puts and reads back its own key, and all of them share a few common keys, so the
// list is searched while other threads append to it and replace entries in it.
TEST(LutCacheThreads, ConcurrentPutsAndGetsSeeWholeEntries)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 200;
    constexpr int kShared = 3;
    LutCache cache;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const LutCache::Key own = keyOf(100 + t);
            for (int round = 0; round < kRounds; ++round) {
                cache.put(own, Table(1, 2, types::Point2d<float>{float(t), float(round)}));
                const Table mine = cache.get(own);
                if (mine(0, 1).x != float(t) || mine(0, 1).y != float(round)) {
                    ++wrong;
                }
                const LutCache::Key shared = keyOf(round % kShared);
                cache.put(shared, Table(1, 1, types::Point2d<float>{float(round % kShared), 0.0f}));
                if (cache.get(shared)(0, 0).x != float(round % kShared)) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_TRUE(cache.has(keyOf(100 + t)));
        EXPECT_EQ(cache.get(keyOf(100 + t))(0, 0).y, float(kRounds - 1));
    }
}

// A clear may come between another thread's has and get: the get then throws rather than reading
// past the list.
TEST(LutCacheThreads, ClearBetweenHasAndGetIsReportedNotRead)
{
    LutCache cache;
    const LutCache::Key key = keyOf(1);
    std::atomic<bool> done{false};
    std::thread clearer([&] {
        while (!done) {
            cache.put(key, Table(1, 1, types::Point2d<float>{1.0f, 1.0f}));
            cache.clear();
        }
    });
    int found = 0;
    for (int i = 0; i < 2000; ++i) {
        if (!cache.has(key)) {
            continue;
        }
        try {
            EXPECT_EQ(cache.get(key)(0, 0).x, 1.0f);
            ++found;
        } catch (const std::out_of_range&) {
        }
    }
    done = true;
    clearer.join();
    SUCCEED() << found << " tables read";
}

}  // namespace
}  // namespace zb::calib
