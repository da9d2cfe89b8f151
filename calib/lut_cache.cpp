/*
 * Stores tables in a vector searched linearly under one mutex. has, get and put take the lock
 * before calling find, which must not lock again because std::mutex is not recursive.
 */
#include "calib/lut_cache.h"

#include <stdexcept>

namespace zb {
namespace calib {

LutCache::LutCache() = default;

LutCache::~LutCache() = default;

bool LutCache::has(const Key& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return find(key) != m_entries.end();
}

LutCache::Table LutCache::get(const Key& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto entry = find(key);
    if (entry == m_entries.end()) {
        throw std::out_of_range("No look-up table is stored under this key.");
    }
    // The returned table is constructed before the lock is released, so a concurrent put or clear
    // cannot change the entry during the copy.
    return entry->second;
}

void LutCache::put(const Key& key, const Table& table)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto entry = find(key);
    if (entry != m_entries.end()) {
        entry->second = table;
        // Returning here keeps equal keys from being stored twice, so find's first match is the
        // only one.
        return;
    }
    m_entries.emplace_back(key, table);
}

void LutCache::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
}

LutCache::Entries::iterator LutCache::find(const Key& key)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->first == key) {
            return it;
        }
    }
    return m_entries.end();
}

bool operator==(const LutCache::Key& a, const LutCache::Key& b)
{
    return a.first == b.first && a.second == b.second;
}

bool operator!=(const LutCache::Key& a, const LutCache::Key& b)
{
    return !(a == b);
}

}  // namespace calib
}  // namespace zb
