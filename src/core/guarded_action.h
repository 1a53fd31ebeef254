#pragma once
#include <optional>
#include <string>

#include "db/commit_hook.h"
#include "records/audit.h"
#include "util/result.h"

namespace vendara {

class AuditRepository;

// What the facade decided about one attempt (DatabaseManager::guard builds it).
struct GuardDecision {
    AuditEntry entry;
    bool allowed = false;
    std::string message;  // the refusal
    bool audit_done = true;
};

// One operation checked against the acting user's permission (DatabaseManager::guard). When it
// is refused, the refusal has already been recorded in the audit trail and nothing else may be
// written. When it is allowed and audited, its audit row rides the next commit of this thread
// (the store's own transaction), so the row stands or falls with the change.
//
//     auto g = guard(perm::stock_ajustar, "Producto " + std::to_string(pid));
//     if (!g) return g.refusal();
//     g.before(pynum(old_stock)).after(pynum(new_stock)).reason(motivo);
//     return g.finish(inventory_service->adjust_stock(pid, q, motivo));
//
// Lives on the stack of the facade call that made it, on that call's thread.
class GuardedAction {
public:
    GuardedAction(AuditRepository* audit, GuardDecision decision);
    GuardedAction(const GuardedAction&) = delete;
    GuardedAction& operator=(const GuardedAction&) = delete;
    ~GuardedAction();

    explicit operator bool() const { return allowed_; }
    // What the refused user reads ("No tiene permiso para cambiar la tasa de cambio.").
    Result refusal() const { return Result::failure(message_); }
    template <class R>
    R refusal_as() const {
        R r{};
        r.ok = false;
        r.message = message_;
        return r;
    }
    // The supervisor under whose approval it runs, when one approved it.
    std::optional<int64_t> approver() const { return entry_.aprobador_id; }

    // What the audit row says; set before the store writes.
    GuardedAction& object(std::string v) { entry_.objeto = std::move(v); return *this; }
    GuardedAction& before(std::string v) { entry_.antes = std::move(v); return *this; }
    GuardedAction& after(std::string v) { entry_.despues = std::move(v); return *this; }
    GuardedAction& reason(std::string v) { entry_.motivo = std::move(v); return *this; }

    // Hands the store's outcome back. A success that wrote nothing (so no commit carried the
    // row) gets its row written alone; a failure leaves no row, or, when the store committed
    // before it answered no, a row that says it failed.
    template <class R>
    R finish(R r) {
        settle(r.ok, r.message);
        return r;
    }

private:
    friend class DatabaseManager;
    void settle(bool ok, const std::string& message);

    AuditRepository* audit_;
    AuditEntry entry_;
    bool allowed_;
    std::string message_;
    bool audit_done_;
    bool settled_ = false;
    int64_t written_id_ = 0;
    std::optional<ScopedCommitHook> hook_;
};

}  // namespace vendara
