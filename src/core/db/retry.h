#pragma once
#include <exception>
#include <functional>

namespace vendara {

// Some failures are the engine asking for the transaction to be run again: a deadlock, or on a
// Galera cluster a write set that lost certification to another node's (both 1213), a lock wait
// that timed out (1205), a node that is not ready yet (1047), or a connection that dropped before
// its COMMIT was sent. The work
// was rolled back in every such case, so running it again from the start is safe.
//
// The stores turn their failures into a Result with a message for the cashier. To retry without
// reshaping every operation, an operation that may be retried is run inside `retry_conflicts`,
// and each store's catch block calls `rethrow_if_retrying(e)` first: while attempts remain, a
// retryable failure leaves the store as an exception and the whole operation runs again after a
// short random pause; on the last attempt the store answers as it always does, with a Spanish
// sentence (db/fault.h), never the engine's text.
bool retryable_conflict(const std::exception& e);

// A failure on a stale copy of a table's triggers (db/fault.h) is retried like a conflict, and
// the attempt after it first has the server reopen the tables that carry triggers (the
// transaction guard does, db/transaction.cpp).
// Whether the attempt about to begin on this thread follows a stale trigger copy; asking clears it.
bool take_stale_trigger_note();

// Rethrows `e` when a retry scope on this thread can still run the operation again.
void rethrow_if_retrying(const std::exception& e);

// Called by the transaction guard right before COMMIT: from then on a lost connection is an
// unknown outcome (the work may stand), never retried blindly.
void note_commit_attempt();
// The COMMIT is known not to have happened (looked up after its connection dropped): the
// operation may run again like one that failed before it.
void forget_commit_attempt();
// Whether a retry scope on this thread would still run the operation again.
bool retry_can_run_again();

// How many times an operation is run at most, the first included.
inline constexpr int RETRY_ATTEMPTS = 12;

// Runs `attempt` until it returns, at most RETRY_ATTEMPTS times. Scopes nest: an inner one
// joins the outer (the outer operation is what runs again).
template <class F>
auto retry_conflicts(F&& attempt) -> decltype(attempt());

namespace detail {
void note_retry_cause(const std::exception& e);

struct RetryScope {
    RetryScope();
    ~RetryScope();
    RetryScope(const RetryScope&) = delete;
    RetryScope& operator=(const RetryScope&) = delete;
    bool outermost() const { return outermost_; }
    // Starts attempt `n` (1-based) after the pause that precedes it.
    void begin_attempt(int n);

private:
    bool outermost_;
};
}  // namespace detail

template <class F>
auto retry_conflicts(F&& attempt) -> decltype(attempt()) {
    detail::RetryScope scope;
    if (!scope.outermost()) return attempt();
    for (int n = 1;; ++n) {
        scope.begin_attempt(n);
        try {
            return attempt();
        } catch (const std::exception& e) {
            if (n >= RETRY_ATTEMPTS || !retryable_conflict(e)) throw;
            detail::note_retry_cause(e);
        }
    }
}

}  // namespace vendara
