/*
 * Runs SQL written once for both engines: a connection hands out cursors, and a cursor translates
 * the text, runs it and serves the fully read rows. Cursors borrow the raw connection's pointer,
 * so none may execute after its connection closes, though rows already read stay available.
 * Commits pass through this thread's commit hooks.
 */
#include "db/connection.h"

#include "db/commit_hook.h"
#include "db/translate.h"

namespace vendara {

UniversalCursor& UniversalCursor::execute(std::string_view query, const Params& params) {
    if (!raw_) throw DbError("conexión cerrada");
    result_ = raw_->run(translate_cached(query, engine_), params);
    next_ = 0;
    return *this;
}

UniversalCursor& UniversalCursor::executemany(std::string_view query, const std::vector<Params>& rows) {
    if (!raw_) throw DbError("conexión cerrada");
    std::string sql = translate_cached(query, engine_);
    int64_t total = 0;
    for (const auto& p : rows) {
        RawResult r = raw_->run(sql, p);
        // A run without a count reports -1 and must not lower the total: counts 2, -1, 3 give 5.
        if (r.rowcount > 0) total += r.rowcount;
        result_ = std::move(r);
    }
    result_.rowcount = total;
    next_ = 0;
    return *this;
}

std::optional<Row> UniversalCursor::fetchone() {
    if (next_ >= result_.rows.size()) return std::nullopt;
    // The values are moved out, so a row is handed over once and fetchall returns only those after
    // it.
    return Row(result_.columns, std::move(result_.rows[next_++]));
}

Rows UniversalCursor::fetchall() {
    Rows out;
    out.reserve(result_.rows.size() - std::min(next_, result_.rows.size()));
    while (next_ < result_.rows.size()) out.emplace_back(result_.columns, std::move(result_.rows[next_++]));
    return out;
}

const std::vector<std::string>& UniversalCursor::description() const {
    static const std::vector<std::string> none;
    return result_.columns ? *result_.columns : none;
}

UniversalCursor UniversalConnection::execute(std::string_view query, const Params& params) {
    UniversalCursor c = cursor();
    c.execute(query, params);
    return c;
}

void UniversalConnection::commit() {
    if (!raw_) throw DbError("conexión cerrada");
    // An audit row waiting for this thread's next commit goes into the same transaction.
    ScopedCommitHook::before_commit(*this);
    raw_->commit();
    // Not reached when the commit throws: the hooks stay unwritten and write again at the next
    // commit.
    ScopedCommitHook::after_commit();
}

void UniversalConnection::rollback() {
    if (raw_) raw_->rollback();
}

void UniversalConnection::close() {
    // Each engine's connection discards its uncommitted work when it goes.
    raw_.reset();
}

Row make_row(std::shared_ptr<const std::vector<std::string>> cols, std::vector<Value> values) {
    return Row(std::move(cols), std::move(values));
}

}  // namespace vendara
