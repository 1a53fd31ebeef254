#include "db/commit_hook.h"

#include "db/connection.h"

namespace vendara {

namespace {
thread_local ScopedCommitHook* current_hook = nullptr;
}

ScopedCommitHook::ScopedCommitHook(std::function<void(UniversalConnection&)> write)
    : write_(std::move(write)), outer_(current_hook) {
    current_hook = this;
}

ScopedCommitHook::~ScopedCommitHook() { current_hook = outer_; }

ScopedCommitHook::Pause::Pause() : saved_(current_hook) { current_hook = nullptr; }

ScopedCommitHook::Pause::~Pause() { current_hook = saved_; }

void ScopedCommitHook::before_commit(UniversalConnection& conn) {
    // Every hook still waiting writes, innermost first (an operation checked twice, say for
    // editing a product and for changing its price, gets both rows in its transaction).
    ScopedCommitHook* const top = current_hook;
    for (ScopedCommitHook* h = top; h; h = h->outer_) {
        if (h->written_ || !h->write_) continue;
        // Taken off while it writes: its own statements must not call the hooks again.
        current_hook = nullptr;
        try {
            h->write_(conn);
        } catch (...) {
            current_hook = top;
            throw;
        }
        current_hook = top;
        h->pending_ = true;
    }
}

void ScopedCommitHook::after_commit() {
    for (ScopedCommitHook* h = current_hook; h; h = h->outer_) {
        if (!h->pending_) continue;
        h->pending_ = false;
        h->written_ = true;
    }
}

}  // namespace vendara
