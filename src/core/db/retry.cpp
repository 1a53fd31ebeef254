#include "db/retry.h"

#include <chrono>
#include <random>
#include <thread>

#include "db/fault.h"
#include "db/value.h"

namespace vendara {

namespace {

struct RetryState {
    int depth = 0;
    int attempt = 0;
    bool committing = false;
    bool stale_trigger_copy = false;
};

RetryState& state() {
    thread_local RetryState s;
    return s;
}

}  // namespace

bool retryable_conflict(const std::exception& e) {
    auto* db = dynamic_cast<const DbError*>(&e);
    if (!db) return false;
    switch (db->code()) {
        case 1213:  // deadlock, or a Galera certification failure
        case 1047:  // WSREP has not yet prepared node for application use
        case 1205:  // lock wait timeout: rolled back, "try restarting transaction"
            return true;
        default: break;
    }
    if (stale_trigger_copy(e)) return true;
    return db->kind() == DbFault::LostConnection && !state().committing;
}

bool take_stale_trigger_note() {
    bool noted = state().stale_trigger_copy;
    state().stale_trigger_copy = false;
    return noted;
}

void rethrow_if_retrying(const std::exception& e) {
    const RetryState& s = state();
    if (s.depth > 0 && s.attempt < RETRY_ATTEMPTS && retryable_conflict(e)) throw;
}

void note_commit_attempt() { state().committing = true; }

void forget_commit_attempt() { state().committing = false; }

bool retry_can_run_again() {
    const RetryState& s = state();
    return s.depth > 0 && s.attempt < RETRY_ATTEMPTS;
}

namespace detail {

void note_retry_cause(const std::exception& e) {
    if (stale_trigger_copy(e)) state().stale_trigger_copy = true;
}

RetryScope::RetryScope() : outermost_(state().depth == 0) { ++state().depth; }

RetryScope::~RetryScope() {
    RetryState& s = state();
    if (--s.depth == 0) {
        s.attempt = 0;
        s.committing = false;
        s.stale_trigger_copy = false;
    }
}

void RetryScope::begin_attempt(int n) {
    RetryState& s = state();
    s.attempt = n;
    s.committing = false;
    if (n == 1) return;
    // A random pause, growing with each attempt, so that the terminals that collided do not
    // collide again in step.
    thread_local std::minstd_rand rng(std::random_device{}());
    std::uniform_int_distribution<int> jitter(0, 20 * n);
    std::this_thread::sleep_for(std::chrono::milliseconds(5 * n + jitter(rng)));
}

}  // namespace detail

}  // namespace vendara
