#pragma once
#include <vector>

#include "records/audit.h"
#include "repositories/base_repository.h"

namespace vendara {

// The audit trail (`auditoria`). A row is written inside the transaction of what it records
// (write), or on its own when nothing else is written (record: a refusal, a failed login).
class AuditRepository : public BaseRepository {
public:
    using BaseRepository::BaseRepository;

    // Inserts `entry` on `conn`, inside whatever transaction is open there; the time is now
    // (the clock) when the entry carries none. Throws DbError.
    // Gives the new row's key.
    static int64_t write(UniversalConnection& conn, const AuditEntry& entry);
    // The entry in a transaction of its own; false (logged) when it could not be written.
    bool record(const AuditEntry& entry);
    // A row written with a commit the action made before it found it could not be done (a store
    // that commits and then answers with a refusal): the row says so. False (logged) on failure.
    bool mark_failed(int64_t auditoria_id, const std::string& why);
    // Newest first, as the filter asks. Throws DbError.
    std::vector<AuditEntry> get_audit(const AuditFilter& filter);
    // The distinct actions recorded, for the view's filter. Throws DbError.
    std::vector<std::string> get_audit_actions();
};

}  // namespace vendara
