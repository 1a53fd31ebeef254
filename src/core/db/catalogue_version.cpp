#include "db/catalogue_version.h"

#include <iterator>

#include "db/retry.h"

namespace vendara {

namespace {
const char* const kRaise = "UPDATE catalogo_version SET version = version + 1 WHERE id = 1;";
// A one-statement trigger's body on the server, without the separator: stored with it, the body
// reads back as two statements, the second empty, once the server parses it again ("Query was
// empty" at the next insert after the table left the server's cache).
const char* const kRaiseStatement = "UPDATE catalogo_version SET version = version + 1 WHERE id = 1";
}  // namespace

void ensure_catalogue_version(UniversalConnection& conn) {
    const bool sqlite = conn.engine() == "sqlite";
    conn.execute(std::string(sqlite ? "INSERT OR IGNORE" : "INSERT IGNORE") +
                 " INTO catalogo_version (id, version) VALUES (1, 0)");
    const auto& names = CATALOGUE_VERSION_TRIGGERS;
    if (sqlite) {
        for (const char* n : names) conn.execute(std::string("DROP TRIGGER IF EXISTS ") + n);
        conn.execute(std::string("CREATE TRIGGER ") + names[0] + " AFTER INSERT ON producto BEGIN " + kRaise + " END");
        conn.execute(std::string("CREATE TRIGGER ") + names[1] + " AFTER DELETE ON producto BEGIN " + kRaise + " END");
        conn.execute(std::string("CREATE TRIGGER ") + names[2] +
                     " AFTER UPDATE OF producto_nombre, producto_codigo, categoria_id, producto_id ON producto "
                     "WHEN old.producto_nombre IS NOT new.producto_nombre OR old.producto_codigo IS NOT "
                     "new.producto_codigo OR old.categoria_id IS NOT new.categoria_id OR old.producto_id IS NOT "
                     "new.producto_id BEGIN " +
                     kRaise + " END");
        return;
    }
    const std::string sql[] = {
        std::string("CREATE TRIGGER ") + names[0] + " AFTER INSERT ON producto FOR EACH ROW " + kRaiseStatement,
        std::string("CREATE TRIGGER ") + names[1] + " AFTER DELETE ON producto FOR EACH ROW " + kRaiseStatement,
        std::string("CREATE TRIGGER ") + names[2] +
            " AFTER UPDATE ON producto FOR EACH ROW BEGIN IF NOT (CAST(NEW.producto_nombre AS BINARY) <=> "
            "CAST(OLD.producto_nombre AS BINARY)) OR NOT (CAST(NEW.producto_codigo AS BINARY) <=> "
            "CAST(OLD.producto_codigo AS BINARY)) OR NOT (NEW.categoria_id <=> OLD.categoria_id) OR "
            "NEW.producto_id <> OLD.producto_id THEN " +
            kRaise + " END IF; END",
    };
    try {
        for (size_t k = 0; k < std::size(names); ++k) {
            bool there = conn.execute("SELECT TRIGGER_NAME FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = "
                                      "DATABASE() AND TRIGGER_NAME = %s",
                                      {names[k]})
                             .fetchone()
                             .has_value();
            if (!there) conn.execute(sql[k]);
        }
    } catch (const std::exception& e) {
        // A conflict with another terminal's write is run again from the start; only a refusal of
        // the triggers themselves (an account without the right) takes the half-made set away.
        if (retryable_conflict(e)) throw;
        try {
            for (const char* n : names) conn.execute(std::string("DROP TRIGGER IF EXISTS ") + n);
        } catch (const std::exception&) {
            // A lone trigger left is harmless: the copy asks for all three.
        }
    }
}

bool catalogue_version_kept(UniversalConnection& conn) {
    const auto& n = CATALOGUE_VERSION_TRIGGERS;
    const std::string sql =
        conn.engine() == "sqlite"
            ? "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (%s, %s, %s)"
            : "SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE() AND TRIGGER_NAME "
              "IN (%s, %s, %s)";
    auto row = conn.execute(sql, {n[0], n[1], n[2]}).fetchone();
    return row && (*row)[0].as_int() == static_cast<int64_t>(std::size(n));
}

}  // namespace vendara
