#pragma once
// Records the statements a store operation sends to the engine, and replays them straight on
// the engine's C API (sqlite3 / mariadb) over one connection kept open: the engine's own time
// for the same work, to set beside the time of the store operation itself.
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "db/connection.h"
#include "db/mysql_source.h"

namespace vendara::bench {

struct Stmt {
    enum Kind { Run, Commit } kind = Run;
    std::string sql;  // already translated for the engine
    Params params;
};
using Trace = std::vector<Stmt>;

// A connection source that passes everything to `inner` and writes down each statement and commit.
class TracingSource : public ConnectionSource {
public:
    explicit TracingSource(std::shared_ptr<ConnectionSource> inner) : inner_(std::move(inner)) {}
    std::unique_ptr<RawConnection> connection() override;
    std::string engine() const override { return inner_->engine(); }
    Trace take();  // the statements since the last take()
    void record(Stmt s);

private:
    std::shared_ptr<ConnectionSource> inner_;
    std::mutex mutex_;
    Trace trace_;
};

// The same trace with some parameter values replaced (a fresh sale code, another sale id).
Trace substitute(const Trace& trace, const std::vector<std::pair<Value, Value>>& replace);

class RawReplayer {
public:
    virtual ~RawReplayer() = default;
    // Runs every statement and reads every row and column of its result.
    virtual void replay(const Trace& trace) = 0;
    // The engine's plan of each SELECT of the trace, as text.
    virtual std::string explain(const Trace& trace) = 0;
};

std::unique_ptr<RawReplayer> sqlite_replayer(const std::string& path);
std::unique_ptr<RawReplayer> mysql_replayer(const MySQLParams& params);

}  // namespace vendara::bench
