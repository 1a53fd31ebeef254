/*
 * Keeps delayed steps in an unsorted list and runs them by virtual due time. Steps due together
 * run in the order they were added, which seq_ records.
 */
#include "ui/support/manual_scheduler.h"

#include <algorithm>

namespace vendara::test {

void ManualScheduler::after(int ms, QObject* context, std::function<void()> fn) {
    requested_delays.push_back(ms);
    tasks_.push_back({now_ + ms, seq_++, context, context != nullptr, std::move(fn)});
}

void ManualScheduler::advance(int ms) {
    const long long target = now_ + ms;
    for (;;) {
        auto it = std::min_element(tasks_.begin(), tasks_.end(), [](const Task& a, const Task& b) {
            return a.due != b.due ? a.due < b.due : a.seq < b.seq;
        });
        if (it == tasks_.end() || it->due > target) break;
        // Moved out and erased before it runs: fn may call after(), which can reallocate tasks_
        // and invalidate the iterator.
        Task t = std::move(*it);
        tasks_.erase(it);
        now_ = t.due;
        // Like QTimer::singleShot with a context: a step whose context is gone does not run.
        if (t.had_context && !t.context) continue;
        t.fn();
    }
    now_ = target;
}

}  // namespace vendara::test
