// Several terminals selling at once on one database: N processes, each with its own facade and
// cash session, record walk-in cash sales of two lines as fast as they can; prints the sale's
// latency (p50, p99, max) over all of them and the sales per second of the whole run.
//
//   vendara-bench-concurrent --engine sqlite --path FILE [--processes 8] [--sales 200]
//                            [--journal auto|wal|rollback]
//   vendara-bench-concurrent --engine mysql --host H --port P --user U --password W --database D ...
//
// Products 1..20 of a generated database never run out, so every sale can be sold.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "bench_target.h"
#include "database_manager.h"
#include "util/log.h"

// posix_spawn takes the environment as an argument; the children get this process's own.
extern char** environ;

using namespace vendara;
using namespace vendara::bench;
namespace fs = std::filesystem;

namespace {

// Any other word, a misspelt one included, gives Auto.
SQLiteJournal journal_from(const std::string& s) {
    if (s == "wal") return SQLiteJournal::Wal;
    if (s == "rollback") return SQLiteJournal::Rollback;
    return SQLiteJournal::Auto;
}

std::unique_ptr<DatabaseManager> open_facade(const Target& t, const std::string& journal) {
    FacadeOptions o;
    o.optimize_at_start = false;
    o.maintenance_at_close = false;
    o.sqlite_journal = journal_from(journal);
    std::optional<fs::path> dir;
    if (!t.is_mysql()) dir = fs::absolute(t.path).parent_path();
    return std::make_unique<DatabaseManager>(t.section(), Logger("ROV_Ivo"), dir, o);
}

// One terminal. It prepares its user, cash session and products first, then waits for the go file,
// so that none of the setup falls inside the measured run. Returns 3 when the user or session
// can't be made and 4 with too few products. Failed sales still return 0: the parent counts them
// from the lines in out.
int run_child(const Target& t, const std::string& journal, int index, int sales, const fs::path& out,
              const fs::path& go) {
    auto db = open_facade(t, journal);
    // A user and cash session of its own, as a terminal has.
    std::string user = "bench" + std::to_string(index) + "-" + std::to_string(::getpid());
    if (!db->add_user(user, "x", "Terminal", "", "", "vendedor").ok) return 3;
    // The id is read back by name, and the pid in that name sets this user apart from those of
    // earlier runs, which nothing here deletes.
    int64_t uid = db->get_raw_data("SELECT usuario_id FROM usuario WHERE usuario_usuario = %s", {user}).at(0)[0].as_int();
    if (!db->abrir_caja(uid, 0).ok) return 3;
    int64_t sid = db->get_caja_abierta(uid)->sesion_id;
    std::vector<std::pair<int64_t, double>> hot;
    for (const Row& r : db->get_raw_data("SELECT producto_id, producto_precio_venta_1 FROM producto WHERE producto_id <= 20"))
        hot.push_back({r[0].as_int(), r[1].as_double()});
    // With at least two products, the neighbouring indexes taken below give the two lines of a
    // sale different ones.
    if (hot.size() < 2) return 4;
    while (!fs::exists(go)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::ofstream log(out);
    for (int i = 0; i < sales; ++i) {
        SaleData s;
        s.usuario_id = uid;
        s.sesion_caja_id = sid;
        s.tasa = 40;
        for (int l = 0; l < 2; ++l) {
            // With 20 products, terminal 1 sells indexes 1 and 2, then 3 and 4, while terminal 2
            // starts at 2 and 3. The terminals overlap on purpose of the measure: they update the
            // same few products.
            const auto& [pid, price] = hot[static_cast<size_t>((i * 2 + l + index) % hot.size())];
            s.items.push_back({pid, "P" + std::to_string(pid), price, 1.0, 1e9, "Unidad"});
            s.total += price;
        }
        auto t0 = std::chrono::steady_clock::now();
        auto r = db->process_sale(s);
        double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        // The parent reads these lines back as pairs of word and microseconds, so both sides must
        // keep the format.
        log << (r.ok ? "ok " : "fail ") << us << "\n";
        if (!r.ok) std::fprintf(stderr, "sale failed: %s\n", r.message.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A child of -1 marks the parent. The parent starts this same program again with --child,
    // --out and --go added, which is why the usage text leaves those three out.
    int processes = 8, sales = 200, child = -1;
    std::string journal = "auto", out, go;
    Target t = parse_target(
        argc, argv,
        [&](const std::string& flag, const std::string& value) {
            if (flag == "--processes") processes = std::atoi(value.c_str());
            else if (flag == "--sales") sales = std::atoi(value.c_str());
            else if (flag == "--journal") journal = value;
            else if (flag == "--child") child = std::atoi(value.c_str());
            else if (flag == "--out") out = value;
            else if (flag == "--go") go = value;
            else return false;
            return true;
        },
        "usage: vendara-bench-concurrent --engine sqlite --path FILE | --engine mysql ... [--processes N] "
        "[--sales N] [--journal auto|wal|rollback]");
    AppLogger::set_console(false);
    if (child >= 0) return run_child(t, journal, child, sales, out, go);

    fs::path dir = fs::temp_directory_path() / ("vendara-concurrent-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path go_file = dir / "go";
    {
        // Closed at the end of the block, before a child opens the database.
        auto db = open_facade(t, journal);  // the schema upgrade and journal mode, once
        if (!t.is_mysql())
            std::printf("journal: %s\n", db->get_raw_data("PRAGMA journal_mode").at(0)[0].as_text().c_str());
    }
    // posix_spawn does not search PATH, so the program's real path is used instead of argv[0].
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::vector<pid_t> pids;
    for (int i = 0; i < processes; ++i) {
        // The whole command line is repeated, so each child gets the same target, journal and
        // number of sales.
        std::vector<std::string> args(argv, argv + argc);
        args[0] = self;
        for (const std::string& extra : std::vector<std::string>{"--child", std::to_string(i), "--out",
                                                                 (dir / ("c" + std::to_string(i))).string(), "--go",
                                                                 go_file.string()})
            args.push_back(extra);
        std::vector<char*> cargs;
        // These pointers lead into args, which must stay unchanged until posix_spawn returns; the
        // list has to end in a null pointer.
        for (auto& a : args) cargs.push_back(a.data());
        cargs.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, cargs.data(), environ) != 0) return 5;
        pids.push_back(pid);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // every child ready
    auto t0 = std::chrono::steady_clock::now();
    // The file's existence is the signal, not its content. Children look for it every millisecond.
    std::ofstream(go_file).put('\n');
    int failed_children = 0;
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed_children;
    }
    // Counted from the go file to the last child's exit, so closing the facades is part of it.
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::vector<double> us;
    int failures = 0;
    for (int i = 0; i < processes; ++i) {
        // A child that stopped during its setup left no file; it adds no sales here and shows up
        // in failed_children.
        std::ifstream in(dir / ("c" + std::to_string(i)));
        std::string kind;
        double v;
        while (in >> kind >> v) {
            if (kind == "ok") us.push_back(v);
            else ++failures;
        }
    }
    fs::remove_all(dir);
    std::sort(us.begin(), us.end());
    // Nearest rank in the sorted list: of 1600 sales, p50 is us[800] and p99 is us[1583]. An empty
    // list gives 0.
    auto at = [&](double q) { return us.empty() ? 0.0 : us[std::min(us.size() - 1, static_cast<size_t>(q * (us.size() - 1) + 0.5))]; };
    std::printf("%s, %d processes x %d sales: %zu ok, %d failed, %d processes failed\n", t.engine.c_str(), processes,
                sales, us.size(), failures, failed_children);
    // Only sales that went through count here, both in the latencies and in the sales per second.
    std::printf("sale latency: p50 %.2f ms  p90 %.2f ms  p99 %.2f ms  max %.2f ms; %.0f sales/s\n", at(0.5) / 1000,
                at(0.9) / 1000, at(0.99) / 1000, us.empty() ? 0.0 : us.back() / 1000, us.size() / wall);
    return failures || failed_children ? 1 : 0;
}
