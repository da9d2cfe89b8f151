#pragma once

// Look-up tables kept under the pair of cameras they were made for, so that a host builds each
// table once and reuses it from any thread.
//
// A key is an ordered pair: {A, B} and {B, A} are different keys, and two keys are equal only when
// both cameras compare exactly equal (every intrinsic value, the model and its parameters, every
// entry of the extrinsic). Lookups walk the entries in the order their keys were first put, so
// their cost grows with the number of entries; the cache never evicts.
//
// Tables are shallow copies: a table put into or got from the cache shares its elements with the
// entry. The mutex guards the list of entries, not the elements, so nobody may change a table's
// elements once it is in a cache that other threads use. Each operation is atomic, but has()
// followed by get() is two operations, between which another thread's clear() may come: get()
// of a key that is not stored throws std::out_of_range.

#include "calib/camera.h"
#include "calib/export.h"
#include "framework/matrix.h"

#include <mutex>
#include <utility>
#include <vector>

namespace zb {
namespace calib {

class ZB_CALIB_API LutCache {
public:
    using Table = zb::types::Matrix<zb::types::Point2d<float>, 1>;

    struct Key {
        Camera first;
        Camera second;
    };

    LutCache();
    LutCache(const LutCache&) = delete;
    LutCache& operator=(const LutCache&) = delete;
    ~LutCache();

    bool has(const Key& key);
    // Throws std::out_of_range when no entry has an equal key.
    Table get(const Key& key);
    // Replaces the table of an equal key in its place, or appends a new entry.
    void put(const Key& key, const Table& table);
    void clear();

private:
    using Entries = std::vector<std::pair<Key, Table>>;

    // The caller holds m_mutex.
    Entries::iterator find(const Key& key);

    Entries m_entries;
    std::mutex m_mutex;
};

// Both cameras equal, in order.
ZB_CALIB_API bool operator==(const LutCache::Key& a, const LutCache::Key& b);
ZB_CALIB_API bool operator!=(const LutCache::Key& a, const LutCache::Key& b);

}  // namespace calib
}  // namespace zb
