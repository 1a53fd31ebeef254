// vendara-bench-backup-exit DATA_DIR [RUNS]
// What an exit costs on a large store (DATA_DIR holds punto_venta.db, or settings.json names a
// server; use a copy, never the original), in alternated runs:
//   plain   the copy the exit used to make on the GUI thread (online backup, uncompressed)
//   start   what the GUI thread spends now to hand the scheduled backup to its job
//   job     the scheduled backup itself on the job's thread (copy + gzip), and its size
//   notdue  the exit's own work when the last backup is recent (the usual exit)
// Prints median and p90 of each, in ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "app_context.h"
#include "db/backup.h"
#include "db/backup_retention.h"
#include "settings/credential_store.h"
#include "settings/settings_file.h"
#include "util/log.h"

namespace fs = std::filesystem;
using namespace vendara;

namespace {

using ms = std::chrono::duration<double, std::milli>;

double pct(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return 0;
    size_t i = static_cast<size_t>(p * (v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

void clear_backups(const fs::path& dir) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) fs::remove(e.path(), ec);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DATA_DIR [RUNS]\n", argv[0]);
        return 2;
    }
    const fs::path data = fs::absolute(argv[1]);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const fs::path program = data / "program";
    fs::create_directories(program);
    SettingsFile settings(program / "settings.json");
    nlohmann::json s = fs::exists(program / "settings.json") ? settings.load() : nlohmann::json::object();
    s["data_dir"] = data.string();
    settings.save(s);
    AppLogger::set_console(false);

    StartOptions o;
    o.program_dir = program;
    o.secrets = std::make_shared<NullCredentialStore>();
    o.optimize_database = false;
    auto ctx = AppContext::start(o);
    const fs::path backups = ctx->db->backup_folder(ctx->backup_plan());
    fs::create_directories(backups);
    const bool sqlite = ctx->db->engine == "sqlite";
    std::vector<double> plain, start, job, notdue;
    uintmax_t plain_size = 0, packed_size = 0;
    for (int i = 0; i < runs; ++i) {
        // The old exit: a plain copy on the calling thread.
        clear_backups(backups);
        fs::path file = backups / "plain_copy";
        auto t0 = std::chrono::steady_clock::now();
        if (sqlite) backup_sqlite_file(ctx->db->db_path, file);
        else dump_mysql_database(ctx->db->db_config, file);
        plain.push_back(ms(std::chrono::steady_clock::now() - t0).count());
        plain_size = fs::file_size(file);
        fs::remove(file);

        // The new one: handing it over, then the job's own time.
        clear_backups(backups);
        std::promise<Result> done;
        auto t1 = std::chrono::steady_clock::now();
        bool started = ctx->start_scheduled_backup({}, [&](const Result& r) { done.set_value(r); });
        auto t2 = std::chrono::steady_clock::now();
        if (!started) {
            std::fprintf(stderr, "the job did not start\n");
            return 1;
        }
        Result r = done.get_future().get();
        auto t3 = std::chrono::steady_clock::now();
        ctx->backup_job().wait();
        if (!r.ok || r.message.rfind("Backup en: ", 0) != 0) {
            std::fprintf(stderr, "backup: %s\n", r.message.c_str());
            return 1;
        }
        start.push_back(ms(t2 - t1).count());
        job.push_back(ms(t3 - t1).count());
        packed_size = fs::file_size(r.message.substr(11));

        // The usual exit: the last backup is recent, nothing is copied.
        auto t4 = std::chrono::steady_clock::now();
        Result e = ctx->shutdown_backup();
        notdue.push_back(ms(std::chrono::steady_clock::now() - t4).count());
        if (!e.ok) std::fprintf(stderr, "exit: %s\n", e.message.c_str());
        std::printf("run %d: plain %.0f ms, start %.3f ms, job %.0f ms, exit not due %.1f ms\n", i + 1, plain.back(),
                    start.back(), job.back(), notdue.back());
        std::fflush(stdout);
    }
    clear_backups(backups);
    std::printf("engine %s, %d runs (median / p90 ms)\n", ctx->db->engine.c_str(), runs);
    std::printf("  old exit, plain copy on the GUI thread: %.0f / %.0f  (%.0f MB)\n", pct(plain, 0.5), pct(plain, 0.9),
                plain_size / 1e6);
    std::printf("  new exit path, handing over the job:    %.3f / %.3f\n", pct(start, 0.5), pct(start, 0.9));
    std::printf("  the job, copy + gzip, off the exit:     %.0f / %.0f  (%.0f MB)\n", pct(job, 0.5), pct(job, 0.9),
                packed_size / 1e6);
    std::printf("  exit with a recent backup:              %.1f / %.1f\n", pct(notdue, 0.5), pct(notdue, 0.9));
    return 0;
}
