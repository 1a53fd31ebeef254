#pragma once
#include <functional>
#include <utility>

#include "db/connection.h"

namespace vendara::seam {

// Where a test may step into a sale's commit: just before it is sent, and just after it
// returned. The program never sets one; tests do, to cut the connection at that moment (KILL
// from another session) or to pretend the answer to a COMMIT was lost (throw a lost-connection
// DbError after it stood). It holds for sales made on the thread that set it.
enum class CommitStep { Before, After };
using SaleCommitHook = std::function<void(UniversalConnection&, CommitStep)>;

// The hook of this thread (empty when none).
SaleCommitHook& sale_commit_hook();

// Sets the hook for as long as it lives.
class ScopedSaleCommitHook {
public:
    explicit ScopedSaleCommitHook(SaleCommitHook hook) : previous_(std::exchange(sale_commit_hook(), std::move(hook))) {}
    ~ScopedSaleCommitHook() { sale_commit_hook() = std::move(previous_); }
    ScopedSaleCommitHook(const ScopedSaleCommitHook&) = delete;
    ScopedSaleCommitHook& operator=(const ScopedSaleCommitHook&) = delete;

private:
    SaleCommitHook previous_;
};

}  // namespace vendara::seam
