// One message per stream through a two-input thread merge wired by its own inputs, beside what a
// user without the kit would write: a std::mutex and std::condition_variable queue to a consumer
// thread that waits until it holds one message of each stream. Each iteration sends one set and
// waits until it has come out on the other thread; the time from the first send to the moment the
// set is whole there is one hop. The counters give the median and 99th percentile of the hops in
// microseconds and the sets per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/ratio_reporter.h"
#include "framework/input.h"
#include "framework/message.h"
#include "framework/node.h"
#include "framework/output.h"
#include "transport/thread_merge.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int64_t kStep = 10000;  // microseconds between sets

std::int64_t nanosecondsNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Where the consumer side says that set `n` is whole, and when.
struct Arrivals {
    void wholeSet()
    {
        at.store(nanosecondsNow(), std::memory_order_relaxed);
        sets.fetch_add(1, std::memory_order_release);
    }
    // Until `n` sets are whole; gives the time the last one was.
    std::int64_t waitFor(std::int64_t n)
    {
        while (sets.load(std::memory_order_acquire) < n)
            std::this_thread::yield();
        return at.load(std::memory_order_relaxed);
    }

    std::atomic<std::int64_t> sets{0};
    std::atomic<std::int64_t> at{0};
};

void report(benchmark::State& state, std::vector<double>& hops)
{
    if (hops.empty())
        return;
    std::sort(hops.begin(), hops.end());
    state.counters["median_us"] = hops[hops.size() / 2];
    state.counters["p99_us"] = hops[std::min(hops.size() - 1, hops.size() * 99 / 100)];
    state.counters["sets_per_s"] = benchmark::Counter(static_cast<double>(hops.size()), benchmark::Counter::kIsRate);
}

void BM_ThreadMergeHop(benchmark::State& state)
{
    zb::Node<zb::transport::ThreadMerge> merge;
    zb::NodeBase source;
    zb::NodeBase sink;
    Arrivals arrivals;
    int halves = 0;  // of the current set, on the worker thread
    for (const char* name : {"left", "right"}) {
        merge.body().addInput<float>(name);
        source.addOutput(name, std::make_unique<zb::Output<float>>());
        zb::createInput<float>(sink, name, [&](const std::shared_ptr<zb::Message<float>>&) {
            if (++halves == 2) {
                halves = 0;
                arrivals.wholeSet();
            }
        });
        zb::connect(source, name, merge, name);
        zb::connect(merge, name, sink, name);
    }
    zb::OutputBase* left = source.output("left");
    zb::OutputBase* right = source.output("right");
    merge.init();
    merge.start();

    std::vector<double> hops;
    std::int64_t n = 0;
    for (auto _ : state) {
        ++n;
        const std::int64_t sent = nanosecondsNow();
        left->send(zb::Message<float>::create(n * kStep, 0.0f));
        right->send(zb::Message<float>::create(n * kStep, 0.0f));
        hops.push_back(static_cast<double>(arrivals.waitFor(n) - sent) / 1000.0);
    }
    merge.stop();
    report(state, hops);
}

// Two streams into one queue; the consumer pops as messages come and counts a set once it holds
// one of each stream.
void BM_PlainQueueHop(benchmark::State& state)
{
    struct Item {
        int stream;
        std::shared_ptr<zb::Message<float>> message;
    };
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<Item> queue;
    bool done = false;
    Arrivals arrivals;
    std::thread consumer([&] {
        std::shared_ptr<zb::Message<float>> held[2];
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            arrived.wait(lock, [&] { return done || !queue.empty(); });
            if (done)
                return;
            Item item = std::move(queue.front());
            queue.pop_front();
            held[item.stream] = std::move(item.message);
            if (held[0] && held[1]) {
                held[0].reset();
                held[1].reset();
                arrivals.wholeSet();
            }
        }
    });
    auto push = [&](int stream, std::shared_ptr<zb::Message<float>> message) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            queue.push_back({stream, std::move(message)});
        }
        arrived.notify_one();
    };

    std::vector<double> hops;
    std::int64_t n = 0;
    for (auto _ : state) {
        ++n;
        const std::int64_t sent = nanosecondsNow();
        push(0, zb::Message<float>::create(n * kStep, 0.0f));
        push(1, zb::Message<float>::create(n * kStep, 0.0f));
        hops.push_back(static_cast<double>(arrivals.waitFor(n) - sent) / 1000.0);
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    arrived.notify_one();
    consumer.join();
    report(state, hops);
}

BENCHMARK(BM_ThreadMergeHop)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainQueueHop)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return zb::bench::runWithRatios(argc, argv, {{"BM_ThreadMergeHop", "BM_PlainQueueHop"}});
}
