#include "modules/pos/park_writer.h"

#include "util/clock.h"

namespace vendara::ui {

bool ParkWriter::due() const {
    if (!last_write_) return true;
    const auto now = clock().now();
    // A clock set back is no reason to hold a cart back.
    return now < *last_write_ || now - *last_write_ >= kWindow;
}

std::chrono::milliseconds ParkWriter::until_due() const {
    if (due()) return std::chrono::milliseconds(0);
    return std::chrono::duration_cast<std::chrono::milliseconds>(*last_write_ + kWindow - clock().now());
}

void ParkWriter::known(int64_t uid, const std::map<int64_t, std::string>& stored) {
    for (auto it = stored_.begin(); it != stored_.end();)
        it = it->first.first == uid ? stored_.erase(it) : std::next(it);
    for (const auto& [tab, text] : stored) stored_[{uid, tab}] = text;
    read_users_.insert(uid);
}

void ParkWriter::change(int64_t uid, int64_t tab_id, std::optional<std::string> text) {
    const std::pair<int64_t, int64_t> key{uid, tab_id};
    // Back to what the store holds: nothing to write (an empty tab that never had a copy, a
    // cart changed and changed back within the window).
    auto held = stored_.find(key);
    const bool user_read = read_users_.count(uid) > 0;
    if ((held != stored_.end() && held->second == text) || (held == stored_.end() && user_read && !text)) {
        pending_.erase(key);
        return;
    }
    pending_[key] = std::move(text);
    if (due()) write_all();
}

bool ParkWriter::write_if_due() {
    if (!pending_.empty() && due()) write_all();
    return !pending_.empty();
}

void ParkWriter::flush() {
    if (!pending_.empty()) write_all();
}

void ParkWriter::write_all() {
    auto batch = std::move(pending_);
    pending_.clear();
    last_write_ = clock().now();
    for (const auto& [key, text] : batch) {
        const bool ok = text ? save_(key.first, key.second, *text) : forget_(key.first, key.second);
        if (ok) {
            stored_[key] = text;
        } else {
            // Kept for the next write: a store that did not answer now may answer in a moment.
            stored_.erase(key);
            if (!pending_.count(key)) pending_[key] = text;
        }
    }
}

}  // namespace vendara::ui
