/*
 * Ties an operation's audit row to the database commit that carries its change. The constructor
 * arms a commit hook for an allowed, audited action; settle() later compares the store's answer
 * with what the hook wrote and adds the row or marks it failed.
 */
#include "guarded_action.h"

#include "repositories/audit_repository.h"

namespace vendara {

GuardedAction::GuardedAction(AuditRepository* audit, GuardDecision d)
    : audit_(audit),
      entry_(std::move(d.entry)),
      allowed_(d.allowed),
      message_(std::move(d.message)),
      audit_done_(d.audit_done) {
    // `entry_` is read when the commit comes, so what before()/after() set meanwhile is written.
    if (allowed_ && audit_done_ && audit_)
        hook_.emplace([this](UniversalConnection& conn) { written_id_ = AuditRepository::write(conn, entry_); });
}

GuardedAction::~GuardedAction() = default;

void GuardedAction::settle(bool ok, const std::string& message) {
    if (settled_) return;
    settled_ = true;
    // Must be read before the reset, which destroys the hook.
    const bool written = hook_ && hook_->written();
    hook_.reset();
    if (!allowed_ || !audit_done_ || !audit_) return;
    if (ok && !written) audit_->record(entry_);
    if (!ok && written && written_id_ > 0) audit_->mark_failed(written_id_, message);
}

}  // namespace vendara
