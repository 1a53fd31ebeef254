/*
 * Gives the stores their connections, tagged with the engine name, and a general query helper;
 * connection errors are logged and rethrown, whereas the helper swallows them.
 */
#include "repositories/base_repository.h"

namespace vendara {

UniversalConnection BaseRepository::get_connection() const {
    try {
        return UniversalConnection(pool_->connection(), engine_);
    } catch (const std::exception& e) {
        logger_.error("Error al obtener conexión de la base de datos (" + engine_ + "): " + e.what());
        throw;
    }
}

Rows BaseRepository::get_raw_data(const std::string& query, const Params& params) const {
    try {
        auto conn = get_connection();
        // A connection failure is logged twice, here and in get_connection.
        return conn.execute(query, params).fetchall();
    } catch (const std::exception& e) {
        logger_.error(std::string("Error en get_raw_data: ") + e.what());
        return {};
    }
}

}  // namespace vendara
