/*
 * Stores values with a deadline on the steady clock; expiry is checked only when a key is read, so
 * an entry nobody asks for stays in the map until it is overwritten, removed or cleared.
 */
#include "db/simple_cache.h"

namespace vendara {

void SimpleCache::set(const std::string& key, std::any value, std::optional<double> ttl_s) {
    auto ttl = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(ttl_s.value_or(default_ttl_)));
    std::lock_guard lock(mutex_);
    map_[key] = Entry{std::move(value), Clock::now() + ttl};
}

std::any SimpleCache::get(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = map_.find(key);
    if (it == map_.end()) return {};
    // The deadline itself already counts as expired, so a ttl of 0 never yields a value.
    if (Clock::now() >= it->second.expires) {
        map_.erase(it);
        return {};
    }
    return it->second.value;
}

void SimpleCache::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    map_.erase(key);
}

void SimpleCache::clear() {
    std::lock_guard lock(mutex_);
    map_.clear();
}

}  // namespace vendara
