// vendara-bench-migration DATA_DIR HOST PORT USER DATABASE   (password in VENDARA_MIGRATION_PASSWORD)
// Migrates the store DATA_DIR/punto_venta.db (a copy) onto a MariaDB server twice and prints, for
// each run, the time, the progress reports received and each table's counts; then the time a
// connection test takes against an address that does not answer.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "database_manager.h"
#include "util/log.h"

using namespace vendara;

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s DATA_DIR HOST PORT USER DATABASE\n", argv[0]);
        return 2;
    }
    AppLogger::set_console(false);
    FacadeOptions fo;
    fo.optimize_at_start = false;
    DatabaseManager db(nlohmann::json{{"engine", "sqlite"}}, AppLogger::setup_logger(std::filesystem::path(argv[1]) / "Logs"),
                       std::filesystem::path(argv[1]), fo);
    const char* pw = std::getenv("VENDARA_MIGRATION_PASSWORD");
    MySQLTarget t{argv[2], std::atoi(argv[3]), argv[4], pw ? pw : "", argv[5]};
    for (int run = 1; run <= 2; ++run) {
        int reports = 0;
        auto t0 = std::chrono::steady_clock::now();
        auto report = db.migrate_to_remote(t, [&](const std::vector<MigrationTable>&, int) { ++reports; });
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("run %d: %.1f s, %d progress reports, %s\n", run, s, reports, report.result.message.c_str());
        for (const auto& m : report.tables)
            std::printf("  %-28s local %9lld  new %9lld  server %9lld\n", m.table.c_str(), (long long)m.local_rows,
                        (long long)m.inserted, (long long)m.remote_rows);
    }
    MySQLTarget nowhere{"10.255.255.1", 3306, "root", "", "x"};
    auto t0 = std::chrono::steady_clock::now();
    Result r = db.test_mysql_connection(nowhere);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("connection test to a silent address: %.2f s, %s: %s\n", s, r.ok ? "ok" : "failed", r.message.c_str());
    return 0;
}
