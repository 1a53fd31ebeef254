// vendara-bench-backup DATA_DIR [EXITS]
// Measures the shutdown backup on a store in DATA_DIR (punto_venta.db, a copy, never the original):
// a first exit, an exit with no change since that backup, then EXITS exits each after a change,
// the first five of them dated in one month and the rest in the next. Prints each exit's time and
// the backup files left. Every exit is a whole run: settings, facade, the change, the backup.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "app_context.h"
#include "db/backup_retention.h"
#include "settings/app_paths.h"
#include "settings/credential_store.h"
#include "settings/settings_file.h"
#include "util/clock.h"

namespace fs = std::filesystem;
using namespace vendara;

namespace {

struct FixedClock : Clock {
    std::chrono::system_clock::time_point t;
    std::chrono::system_clock::time_point now() const override { return t; }
};

std::chrono::system_clock::time_point at(int year, int month, int day, int hour, int minute) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

size_t backup_count(const fs::path& dir) {
    size_t n = 0;
    if (!fs::exists(dir)) return 0;
    for (const auto& e : fs::directory_iterator(dir))
        n += is_backup_file_name(e.path().filename().string(), ".db.gz") || is_backup_file_name(e.path().filename().string(), ".db");
    return n;
}

// One run of the program without its window: start, optionally change something, shut down.
double exit_once(const fs::path& program, bool change, Result& backup) {
    StartOptions o;
    o.program_dir = program;
    o.secrets = std::make_shared<NullCredentialStore>();
    o.optimize_database = false;  // start-up does no VACUUM
    auto ctx = AppContext::start(o);
    if (change) ctx->db->update_tasa_dolar(36.0 + std::rand() % 1000 / 100.0);
    auto t0 = std::chrono::steady_clock::now();
    backup = ctx->shutdown_backup();
    auto t1 = std::chrono::steady_clock::now();
    ctx.reset();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DATA_DIR [EXITS]\n", argv[0]);
        return 2;
    }
    fs::path data = fs::absolute(argv[1]);
    int exits = argc > 2 ? std::atoi(argv[2]) : 15;
    fs::path program = data / "program";
    fs::create_directories(program);
    SettingsFile(program / "settings.json").save({{"data_dir", data.string()}});
    AppLogger::set_console(false);
    const fs::path backups = data / "Backups";
    auto clock = std::make_shared<FixedClock>();
    set_clock(clock);

    Result r;
    clock->t = at(2026, 10, 1, 8, 0);
    double first = exit_once(program, false, r);
    std::printf("first exit: %.0f ms, %s; files %zu\n", first, r.message.c_str(), backup_count(backups));
    clock->t = at(2026, 10, 1, 20, 0);
    double same = exit_once(program, false, r);
    std::printf("exit with no change: %.1f ms, %s; files %zu\n", same, r.message.c_str(), backup_count(backups));
    // The exit's backup is daily: a change the same day waits for the next day's exit.
    clock->t = at(2026, 10, 1, 21, 0);
    double same_day = exit_once(program, true, r);
    std::printf("exit after a change the same day: %.1f ms, %s; files %zu\n", same_day, r.message.c_str(),
                backup_count(backups));
    for (int i = 0; i < exits; ++i) {
        clock->t = i < 5 ? at(2026, 10, 2 + i, 19, 0) : at(2026, 11, 1 + i, 19, 0);
        double ms = exit_once(program, true, r);
        std::printf("exit %2d after a change: %.0f ms, %s; files %zu\n", i + 1, ms,
                    r.ok ? fs::path(r.message.substr(11)).filename().c_str() : r.message.c_str(), backup_count(backups));
    }
    clock->t = at(2026, 11, 30, 21, 0);
    double last = exit_once(program, false, r);
    std::printf("exit with no change: %.1f ms, %s; files %zu\n", last, r.message.c_str(), backup_count(backups));
    std::printf("left:\n");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(backups)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const auto& n : names) std::printf("  %s\n", n.c_str());
    set_clock(nullptr);
    return 0;
}
