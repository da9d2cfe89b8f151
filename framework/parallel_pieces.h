#pragma once

// Whole images and tables split over OpenCV's threads. Each element depends on its own input
// alone, so every split gives the same bytes as one pass. A host that sets OpenCV to one
// thread (cv::setNumThreads(1), or 0) gets the whole table in one pass on its own thread; so does
// a table asked for while OpenCV runs another parallel region, from whichever thread, since
// OpenCV does not nest them.

#include "framework/matrix.h"

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <cstddef>

// OpenCV's threads hand their pieces over through a library that ThreadSanitizer does not see, so
// its builds are told of the hand-over: the table's set-up happens before every piece, and every
// piece before the table is returned. Pieces stay unordered among themselves.
#if defined(__SANITIZE_THREAD__)
#define ZB_TSAN_HANDOVER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZB_TSAN_HANDOVER 1
#endif
#endif
#if defined(ZB_TSAN_HANDOVER)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace zb {
namespace detail {

inline void handOver([[maybe_unused]] void* token)
{
#if defined(ZB_TSAN_HANDOVER)
    __tsan_release(token);
#endif
}

inline void takeOver([[maybe_unused]] void* token)
{
#if defined(ZB_TSAN_HANDOVER)
    __tsan_acquire(token);
#endif
}

// Below this many elements a table is built in one pass: handing pieces to other threads costs
// more than it saves.
constexpr std::size_t kParallelMinElements = std::size_t(1) << 14;
// Elements per piece: enough pieces for the threads to even out, each long enough to pay for
// being handed over.
constexpr std::size_t kParallelPieceElements = std::size_t(1) << 13;

// The pieces of [0, units) for OpenCV's threads: `count` pieces, the first units % count of them
// one unit longer, so that every unit is in exactly one piece.
template <typename Body>
class Pieces : public cv::ParallelLoopBody {
public:
    Pieces(std::size_t units, std::size_t count, const Body& body)
        : m_base(units / count), m_extra(units % count), m_body(body)
    {
    }

    void operator()(const cv::Range& range) const override
    {
        takeOver(&m_setUp);
        m_body(startOf(static_cast<std::size_t>(range.start)), startOf(static_cast<std::size_t>(range.end)));
        handOver(&m_done);
    }

    // Before the pieces are handed out, and after the last has come back.
    void setUp() { handOver(&m_setUp); }
    void finish() { takeOver(&m_done); }

private:
    std::size_t startOf(std::size_t piece) const { return piece * m_base + std::min(piece, m_extra); }

    std::size_t m_base;
    std::size_t m_extra;
    const Body& m_body;
    mutable char m_setUp = 0;
    mutable char m_done = 0;
};

// Calls body(first, last) on pieces [first, last) that together cover [0, units) once each; a
// unit is unitElements elements. body must not throw: whether an exception on one of OpenCV's
// threads reaches the caller, and as what, depends on the back-end OpenCV was built with, so
// whatever can fail is checked before.
template <typename Body>
void forEachPiece(std::size_t units, std::size_t unitElements, const Body& body)
{
    if (units == 0) {
        return;
    }
    const std::size_t elements =
        unitElements != 0 && units > std::size_t(-1) / unitElements ? std::size_t(-1) : units * unitElements;
    if (units < 2 || elements < kParallelMinElements) {
        body(std::size_t(0), units);
        return;
    }
    // cv::Range counts in int; a few thousand pieces are plenty for any number of threads.
    const std::size_t count = std::min({units, elements / kParallelPieceElements, std::size_t(1) << 16});
    Pieces<Body> pieces(units, count, body);
    pieces.setUp();
    cv::parallel_for_(cv::Range(0, static_cast<int>(count)), pieces);
    pieces.finish();
}

// Walks rows × cols elements in pieces, continuous ones as one run of rows·cols elements and any
// others row by row: run(r, c, count) is to map `count` elements of row r from column c on (for
// continuous elements, r is 0 and c counts along the one run).
template <typename Run>
void forEachRun(std::size_t rows, std::size_t cols, bool continuous, const Run& run)
{
    if (continuous) {
        forEachPiece(rows * cols, 1,
                     [&](std::size_t first, std::size_t last) { run(std::size_t(0), first, last - first); });
        return;
    }
    forEachPiece(rows, cols, [&](std::size_t first, std::size_t last) {
        for (std::size_t r = first; r < last; ++r) {
            run(r, std::size_t(0), cols);
        }
    });
}

// The elements of `in`; the caller has checked that every row lies inside the buffer.
template <typename T, int C, typename Run>
void forEachRun(const zb::types::Matrix<T, C>& in, const Run& run)
{
    forEachRun(in.rows(), in.cols(), in.continuous(), run);
}

}  // namespace detail
}  // namespace zb
