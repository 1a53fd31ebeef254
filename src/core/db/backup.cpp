/*
 * Copies an SQLite store page by page inside the process, and moves server databases out and back
 * in by running a client tool found on PATH. Both server routes put the password in a short-lived
 * option file, whose guard must outlive the tool's run. The two routes that produce a backup write
 * under a partial name and rename it only after success, so a failed copy or dump leaves an
 * earlier target as it was.
 */
#include "db/backup.h"

#include "db/schema.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "db/value.h"
#include "util/partial_file.h"
#include "util/process_runner.h"
#include "util/strings.h"

namespace vendara {

namespace fs = std::filesystem;

namespace {

// Returns the first executable match in PATH order. Empty entries, which a shell reads as the
// current directory, are skipped; an unset PATH gives nullopt, the same as no match.
std::optional<fs::path> find_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return std::nullopt;
    for (const auto& dir : split(path, ':')) {
        if (dir.empty()) continue;
        fs::path candidate = fs::path(dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

}  // namespace

void backup_sqlite_file(const fs::path& source, const fs::path& target, const std::function<void(int)>& progress) {
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    // Works at any stage because sqlite3_close accepts null. The message is copied before closing,
    // since the handle owns its text.
    auto fail = [&](sqlite3* which) {
        std::string msg = which ? sqlite3_errmsg(which) : "sin memoria";
        sqlite3_close(dst);
        sqlite3_close(src);
        throw DbError(msg);
    };
    if (sqlite3_open_v2(source.c_str(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) fail(src);
    sqlite3_busy_timeout(src, 5000);
    fs::path tmp = partial_path(target);
    RemoveUnlessKept cleanup{tmp};
    if (sqlite3_open(tmp.c_str(), &dst) != SQLITE_OK) fail(dst);
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
    if (!b) fail(dst);
    int rc;
    do {
        // Each step copies up to 256 pages (1 MiB at 4096 bytes a page) and lets go of the
        // source's lock afterwards, so writers get their turn. A write from another connection can
        // make the copy start over, and the percentage then goes back.
        rc = sqlite3_backup_step(b, 256);
        if (progress && (rc == SQLITE_OK || rc == SQLITE_DONE)) {
            int total = sqlite3_backup_pagecount(b);
            // With 1000 pages and 744 left this gives 25. 100LL keeps the product from overflowing
            // int on files of many millions of pages.
            if (total > 0) progress(static_cast<int>((total - sqlite3_backup_remaining(b)) * 100LL / total));
        }
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(50);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    // Finishing comes before the test of rc: dst cannot close while the backup is open, and any
    // error is left in dst, where fail reads it.
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) fail(dst);
    sqlite3_close(dst);
    sqlite3_close(src);
    fs::rename(tmp, target);
    cleanup.keep();
}

namespace {
// The password for a client tool, in a file only this user can read (never its command line).
// The file goes when the returned guard goes.
RemoveUnlessKept password_file(const EngineConfig& config) {
    char opt_template[] = "/tmp/vendara-dump-XXXXXX";
    int fd = mkstemp(opt_template);  // created 0600
    if (fd < 0) throw DbError("No se pudo crear el archivo de opciones");
    RemoveUnlessKept remove_options{opt_template};
    // Backslashes are doubled before quotes are escaped: a"b\c becomes a\"b\\c. In the other order
    // the backslash added for the quote would be doubled too, and the quote would end the value
    // early.
    std::string opts = "[client]\npassword=\"" +
                       replace_all(replace_all(config.password, "\\", "\\\\"), "\"", "\\\"") + "\"\n";
    bool wrote = ::write(fd, opts.data(), opts.size()) == static_cast<ssize_t>(opts.size());
    ::close(fd);
    if (!wrote) throw DbError("No se pudo escribir el archivo de opciones");
    return remove_options;
}
}  // namespace

void load_mysql_dump(const EngineConfig& config, const fs::path& dump) {
    auto tool = find_on_path("mysql");
    if (!tool) tool = find_on_path("mariadb");
    if (!tool) throw DbError("mysql no encontrado");
    RemoveUnlessKept options = password_file(config);
    std::string source = dump.string();
    // The path becomes part of the text of the client's source command, not an argument of its
    // own, so quote, backslash and newline are refused.
    if (source.find_first_of("'\\\n") != std::string::npos) throw DbError("Ruta de respaldo no admitida: " + source);
    std::vector<std::string> args = {tool->string(), "--defaults-extra-file=" + options.path().string(),
                                     "--host=" + config.host, "--port=" + std::to_string(config.port),
                                     "--user=" + config.user, "--default-character-set=utf8mb4",
                                     "--database=" + config.database, "--execute=source " + source};
    ProcessResult r = run_process(args, std::chrono::hours(2));
    if (!r.ok()) {
        std::string why = !r.started ? r.start_error : r.timed_out ? "tiempo agotado" : trim(r.err);
        throw DbError("mysql falló: " + (why.empty() ? "código " + std::to_string(r.exit_code) : why));
    }
}

void dump_mysql_database(const EngineConfig& config, const fs::path& target) {
    auto tool = find_on_path("mysqldump");
    if (!tool) tool = find_on_path("mariadb-dump");
    if (!tool) throw DbError("mysqldump no encontrado");
    RemoveUnlessKept remove_options = password_file(config);
    const char* opt_template = remove_options.path().c_str();
    fs::path tmp = partial_path(target);
    RemoveUnlessKept cleanup{tmp};
    // --defaults-extra-file must come first; the dump goes straight to its file, not through memory.
    // The search index's tables are left out: the program rebuilds them from the products when
    // a restored store starts without them, and they are most of the dump's size.
    std::vector<std::string> args = {tool->string(), "--defaults-extra-file=" + std::string(opt_template),
                                     "--single-transaction", "--host=" + config.host,
                                     "--port=" + std::to_string(config.port), "--user=" + config.user,
                                     "--result-file=" + tmp.string()};
    for (const char* table : {PRODUCT_SEARCH_COPY, PRODUCT_TRIGRAM_TABLE})
        args.push_back("--ignore-table=" + config.database + "." + table);
    // Naming the database without --databases leaves CREATE DATABASE and USE out of the dump, so
    // it loads into whichever database load_mysql_dump selects.
    args.push_back(config.database);
    ProcessResult r = run_process(args, std::chrono::hours(2));
    if (!r.ok()) {
        std::string why = !r.started ? r.start_error : r.timed_out ? "tiempo agotado" : trim(r.err);
        throw DbError("mysqldump falló: " + (why.empty() ? "código " + std::to_string(r.exit_code) : why));
    }
    fs::rename(tmp, target);
    cleanup.keep();
}

}  // namespace vendara
