#pragma once
#include <memory>
#include <string>

#include "db/connection.h"
#include "db/simple_cache.h"
#include "util/log.h"
#include "util/result.h"

namespace vendara {

// Base of every store: each operation takes a connection from the shared source for its own
// unit of work and gives it back at the end.
class BaseRepository {
public:
    BaseRepository(std::shared_ptr<ConnectionSource> pool, Logger logger, std::shared_ptr<SimpleCache> cache,
                   std::string engine = "mysql")
        : pool_(std::move(pool)), logger_(std::move(logger)), cache_(std::move(cache)), engine_(std::move(engine)) {}
    virtual ~BaseRepository() = default;

    // Logs "Error al obtener conexión de la base de datos ({engine}): {e}" and rethrows on failure.
    UniversalConnection get_connection() const;
    // Any SELECT as rows by name; every failure is logged and gives an empty list.
    Rows get_raw_data(const std::string& query, const Params& params = {}) const;
    virtual bool optimize_database() { return true; }

    const std::string& engine() const { return engine_; }
    const Logger& logger() const { return logger_; }

protected:
    std::shared_ptr<ConnectionSource> pool_;
    Logger logger_;
    std::shared_ptr<SimpleCache> cache_;
    std::string engine_;
};

}  // namespace vendara
