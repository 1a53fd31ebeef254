// The facade's backups and restores: compressed copies of the store, "Respaldar ahora" and
// "Restaurar" for an administrator. The scheduled backup itself (backup_database) and its
// retention live with the rest of the maintenance in database_manager.cpp.
#include "database_manager.h"

#include <sqlite3.h>

#include "db/backup.h"
#include "util/clock.h"

namespace vendara {

namespace fs = std::filesystem;

namespace {

// A work file and what SQLite leaves beside one it opened (its log and shared memory).
struct RemoveWhenDone {
    fs::path path;
    ~RemoveWhenDone() {
        if (path.empty()) return;
        std::error_code ec;
        fs::remove(path, ec);
        for (const char* side : {"-wal", "-shm", "-journal"}) {
            fs::path p = path;
            p += side;
            fs::remove(p, ec);
        }
    }
};

// Tells each step's percentage once, not every page.
BackupProgressFn stepped(const BackupProgressFn& progress, std::string step) {
    auto last = std::make_shared<int>(-1);
    return [progress, step = std::move(step), last](const BackupProgress& p) {
        if (!progress || p.percent == *last) return;
        *last = p.percent;
        progress({step, p.percent});
    };
}

// The checked file's pages written over the live store in one write transaction, through the
// engine, so the other connections of this program and other terminals on the same file see
// either the old store or the restored one, never a mix; a failure leaves the old one.
void copy_sqlite_over(const fs::path& source, const std::string& live, const BackupProgressFn& progress) {
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    auto fail = [&](sqlite3* which, const std::string& what) {
        std::string msg = what + (which ? sqlite3_errmsg(which) : "sin memoria");
        sqlite3_close(dst);
        sqlite3_close(src);
        throw DbError(msg);
    };
    if (sqlite3_open_v2(source.c_str(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        fail(src, "No se pudo abrir el respaldo: ");
    if (sqlite3_open_v2(live.c_str(), &dst, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        fail(dst, "No se pudo abrir la base de datos: ");
    sqlite3_busy_timeout(dst, 10000);
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
    if (!b) fail(dst, "No se pudo restaurar: ");
    int rc;
    do {
        rc = sqlite3_backup_step(b, 1024);
        int total = sqlite3_backup_pagecount(b);
        if (total > 0) progress({"", static_cast<int>((total - sqlite3_backup_remaining(b)) * 100LL / total)});
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(50);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) fail(dst, "No se pudo restaurar: ");
    sqlite3_close(dst);
    sqlite3_close(src);
}

}  // namespace

fs::path DatabaseManager::write_compressed_backup(const fs::path& dest, const std::string& stem,
                                                  const BackupProgressFn& progress) {
    const std::string plain_ext = plain_backup_extension(engine);
    const fs::path file = dest / (stem + compressed_backup_extension(engine));
    // The plain copy sits beside its compressed one only while it is being compressed.
    RemoveWhenDone plain{dest / (stem + plain_ext + ".tmp")};
    auto copying = stepped(progress, "Copiando");
    if (engine == "sqlite") {
        backup_sqlite_file(db_path, plain.path, [&](int pct) { copying({"", pct}); });
    } else {
        copying({"", 0});
        dump_mysql_database(db_config, plain.path);
        copying({"", 100});
    }
    auto packing = stepped(progress, "Comprimiendo");
    gzip_file(plain.path, file, [&](int pct) { packing({"", pct}); });
    return file;
}

Result DatabaseManager::backup_now(const BackupPlan& plan, const BackupProgressFn& progress) {
    auto g = guard_unaudited(perm::datos_mantenimiento, "Respaldar ahora");
    if (!g) return g.refusal();
    BackupPlan now = plan;
    now.every.reset();
    return g.finish(backup_database(now, progress));
}

Result DatabaseManager::restore_backup(const fs::path& file, const BackupPlan& plan, const BackupProgressFn& progress) {
    auto g = guard(perm::datos_mantenimiento, "Restaurar respaldo " + file.filename().string());
    if (!g) return g.refusal();
    return g.finish(restore_checked_backup(file, plan, progress));
}

Result DatabaseManager::restore_checked_backup(const fs::path& file, const BackupPlan& plan,
                                               const BackupProgressFn& progress) {
    try {
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) return Result::failure("No existe el respaldo " + file.string());
        const fs::path dest = backup_folder(plan);
        fs::create_directories(dest);
        const std::string stamp = now_local("%Y%m%d_%H%M%S");
        RemoveWhenDone work{dest / ("restaurar_" + stamp + plain_backup_extension(engine) + ".tmp")};
        stepped(progress, "Verificando")({"", 0});
        unpack_backup_file(file, work.path);
        BackupCheck check = check_unpacked_backup(work.path, engine);
        if (!check.ok) {
            logger.warning("Respaldo rechazado (" + file.string() + "): " + check.message);
            return Result::failure(check.message);
        }
        stepped(progress, "Verificando")({"", 100});
        // The store as it stands goes aside first, under a name retention never removes.
        const fs::path aside = write_compressed_backup(dest, "antes_de_restaurar_" + stamp, progress);
        logger.info("Base de datos actual guardada en " + aside.string());
        auto restoring = stepped(progress, "Restaurando");
        if (engine == "sqlite") {
            copy_sqlite_over(work.path, db_path, restoring);
        } else {
            restoring({"", 0});
            // Every table goes, the rebuildable search tables (not in the dump) included, so the
            // restored store has exactly the backup's tables and the program rebuilds the rest.
            auto tables = get_raw_data(
                "SELECT TABLE_NAME AS t FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                "AND TABLE_TYPE = 'BASE TABLE'");
            {
                auto conn = get_connection();
                conn.execute("SET FOREIGN_KEY_CHECKS = 0");
                for (const auto& t : tables) conn.execute("DROP TABLE IF EXISTS `" + t["t"].as_text() + "`");
                conn.execute("SET FOREIGN_KEY_CHECKS = 1");
            }
            try {
                load_mysql_dump(db_config, work.path);
            } catch (const std::exception& e) {
                // Put the store back as it was rather than leave a half-loaded one.
                logger.error(std::string("Restauración fallida, se vuelve a la base anterior: ") + e.what());
                RemoveWhenDone back{dest / ("restaurar_" + stamp + "_anterior.sql.tmp")};
                unpack_backup_file(aside, back.path);
                load_mysql_dump(db_config, back.path);
                throw;
            }
            restoring({"", 100});
        }
        clear_cache();
        logger.info("Respaldo restaurado: " + file.string());
        return Result::success("Respaldo restaurado: " + file.filename().string() + ".\nLa base anterior quedó en " +
                               aside.string() + ".");
    } catch (const std::exception& e) {
        logger.error(std::string("Error al restaurar el respaldo: ") + e.what());
        return Result::failure(std::string("No se pudo restaurar el respaldo: ") + e.what());
    }
}

}  // namespace vendara
