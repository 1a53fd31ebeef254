// Backups on their own thread, compressed; "Respaldar ahora" and "Restaurar" for an
// administrator: a restored store holds the backup's data and nothing after it, the store it
// replaced is kept aside, and a file that is damaged, foreign or from a newer program is refused
// before anything is touched.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <future>
#include <regex>
#include <thread>

#include "db/backup_archive.h"
#include "db/backup_job.h"
#include "db/backup_retention.h"
#include "db/schema.h"
#include "support/engine_fixture.h"
#include "support/facade_fixture.h"
#include "support/temp_dir.h"

using namespace vendara;
using namespace vendara::test;
namespace fs = std::filesystem;

namespace {

// The table name is pasted straight into the SQL, so pass literal names from the test. COUNT(*)
// returns one row even for an empty table, which is why [0][0] is read without a check.
int64_t count(DatabaseManager& db, const std::string& table) {
    return db.get_raw_data("SELECT COUNT(*) FROM " + table)[0][0].as_int();
}

// Returns bare names, not paths, sorted because directory_iterator promises no order; two listings
// can therefore be compared with ==. An empty prefix matches every entry, since rfind("", 0) is 0,
// and a missing folder gives an empty list.
std::vector<std::string> names_starting(const fs::path& dir, const std::string& prefix) {
    std::vector<std::string> out;
    if (!fs::exists(dir)) return out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// rfind with position 0 can match at the very start and nowhere else, so this is a prefix test.
// What follows the lead is taken as the path; any other message, such as a refusal, gives an empty
// path that callers have to check before opening it.
fs::path file_of(const Result& r) {
    const std::string lead = "Backup en: ";
    return r.message.rfind(lead, 0) == 0 ? fs::path(r.message.substr(lead.size())) : fs::path();
}

// The test bodies are shared by both engines; these helpers hold what differs between them: file
// extension, engine name and the wait before a backup.
class BackupRestoreTest : public EngineTest {
protected:
    std::string compressed() const { return is_mysql() ? ".sql.gz" : ".db.gz"; }
    std::string engine() const { return is_mysql() ? "mysql" : "sqlite"; }
    // Server change times are whole seconds: a change must settle before it is fingerprinted.
    void settle_server() {
        // 1100 ms is a little over one second, so whatever comes next falls in a later whole
        // second than the change. SQLite runs skip the wait.
        if (is_mysql()) std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    }
    // Builds an equal plan on each call, so tests can call it again just to find the folder. That
    // folder lies under the fixture's data directory, apart from the temporary folders where tests
    // unpack or damage files.
    BackupPlan plan() const {
        BackupPlan p;
        p.folder = data_dir->path() / "respaldos";
        return p;
    }
};

TEST_P(BackupRestoreTest, ABackupOnTheJobThreadIsCompressedWholeAndTellsItsSteps) {
    auto db = make_facade(config, data_dir->path());
    ASSERT_TRUE(db->add_product("HP-1", "Harina PAN", 1, 2, 3, "Unidad").ok);
    settle_server();
    BackupJob job;
    std::vector<BackupProgress> heard;
    std::promise<Result> finished;
    const auto caller = std::this_thread::get_id();
    std::thread::id worker;
    // The callbacks capture locals by reference, so those locals must outlive the job. The result
    // travels out through the promise, and the job body notes its thread id to be compared with
    // the caller's.
    ASSERT_TRUE(job.start([&](const BackupProgressFn& p) {
        worker = std::this_thread::get_id();
        return db->backup_now(plan(), p);
    },
                          [&](const BackupProgress& p) { heard.push_back(p); },
                          [&](const Result& r) { finished.set_value(r); }));
    Result r = finished.get_future().get();
    // The future is ready as soon as the done callback sets it, when the job may still be winding
    // up. Waiting here comes before any assertion that could leave the test and destroy the
    // captured locals.
    job.wait();
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_NE(worker, caller);
    fs::path file = file_of(r);
    // Fatal on purpose: the lines below open the file, and an empty path would only produce
    // confusing follow-up failures.
    ASSERT_FALSE(file.empty()) << r.message;
    EXPECT_TRUE(is_backup_file_name(file.filename().string(), compressed())) << file;
    EXPECT_TRUE(is_gzip_file(file));
    // Copying then compressing, each to its end, percentages never going back.
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front().step, "Copiando");
    EXPECT_EQ(heard.back().step, "Comprimiendo");
    EXPECT_EQ(heard.back().percent, 100);
    // Neighbours are compared only when they share a step, because a new step may start low again:
    // Copiando 100 then Comprimiendo 0 passes, while 90 then 80 within one step fails.
    for (size_t i = 1; i < heard.size(); ++i)
        if (heard[i].step == heard[i - 1].step) EXPECT_GE(heard[i].percent, heard[i - 1].percent);
    // Only the compressed file and the record are left.
    for (const auto& name : names_starting(*plan().folder, ""))
        EXPECT_TRUE(name == file.filename().string() || name == "vendara_backups.json") << name;
    // Unpacked into a folder of its own, so the plain copy does not land among the backups. The
    // check is told the engine, since a plain backup is a database file for one and SQL text for
    // the other.
    TempDir work;
    unpack_backup_file(file, work / "plain");
    BackupCheck check = check_unpacked_backup(work / "plain", engine());
    EXPECT_TRUE(check.ok) << check.message;
    EXPECT_EQ(check.schema_version, SCHEMA_VERSION);
    // The compressed copy is smaller than what it holds.
    EXPECT_LT(fs::file_size(file), fs::file_size(work / "plain"));
}

TEST(BackupJobTest, RunsOneJobAtATime) {
    BackupJob job;
    std::promise<void> release;
    // A shared future, because it can be copied into the lambda; a plain std::future can only be
    // moved. The first job blocks on it, which keeps the job running for as long as the test
    // needs.
    auto released = release.get_future().share();
    std::promise<Result> first_done;
    ASSERT_TRUE(job.start([released](const BackupProgressFn&) {
        released.wait();
        return Result::success("uno");
    },
                          {}, [&](const Result& r) { first_done.set_value(r); }));
    EXPECT_TRUE(job.running());
    bool second_ran = false;
    // The second start is turned down, not queued: second_ran is still false after the first job
    // has ended and been waited for.
    EXPECT_FALSE(job.start([&](const BackupProgressFn&) {
        second_ran = true;
        return Result::success("dos");
    },
                           {}, {}));
    // Released only after the second start was refused. Any earlier, the first job could finish in
    // time for the second to be accepted.
    release.set_value();
    EXPECT_EQ(first_done.get_future().get().message, "uno");
    job.wait();
    EXPECT_FALSE(job.running());
    EXPECT_FALSE(second_ran);
    // A failing job reports its failure through done, and the next one may start.
    std::promise<Result> failed;
    // The return type is spelled out because a body that only throws would be deduced as void. The
    // exception does not escape the job: its text arrives as the message of a failed Result.
    ASSERT_TRUE(job.start([](const BackupProgressFn&) -> Result { throw DbError("disco lleno"); }, {},
                          [&](const Result& r) { failed.set_value(r); }));
    Result r = failed.get_future().get();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "disco lleno");
}

TEST_P(BackupRestoreTest, ARestoredStoreHoldsTheBackupAndTheStoreItReplacedIsKeptAside) {
    auto db = make_facade(config, data_dir->path());
    ASSERT_TRUE(db->add_product("HP-1", "Harina PAN", 1, 2, 3, "Unidad").ok);
    // The rate is 40.5 in the backup and 52.25 afterwards, so reading it after the restore tells
    // which of the two stores is open.
    ASSERT_TRUE(db->update_tasa_dolar(40.5).ok);
    settle_server();
    Result taken = db->backup_now(plan());
    ASSERT_TRUE(taken.ok) << taken.message;
    const fs::path backup = file_of(taken);
    // What happens after the backup is what the restore takes away.
    ASSERT_TRUE(db->add_product("AZ-1", "Azúcar Montalbán", 1, 2, 3, "Unidad").ok);
    ASSERT_TRUE(db->update_tasa_dolar(52.25).ok);
    // Counted with AZ-1 already added, so the restored store must hold exactly one product fewer.
    const int64_t products_after = count(*db, "producto");
    // An administrator at the terminal, whose restore the audit trail records.
    ASSERT_TRUE(db->login("admin", "admin").has_value());

    std::vector<std::string> steps;
    // Progress comes many times per step, so a name is stored only when it differs from the last
    // one. A step that came back later would be stored again and break the comparison. Copiando
    // and Comprimiendo come before Restaurando: the current store is set aside before it is
    // replaced.
    Result restored = db->restore_backup(backup, plan(), [&](const BackupProgress& p) {
        if (steps.empty() || steps.back() != p.step) steps.push_back(p.step);
    });
    ASSERT_TRUE(restored.ok) << restored.message;
    EXPECT_EQ(steps, (std::vector<std::string>{"Verificando", "Copiando", "Comprimiendo", "Restaurando"}));
    // The program starts again on the restored store.
    db.reset();
    auto again = make_facade(config, data_dir->path());
    EXPECT_EQ(count(*again, "producto"), products_after - 1);
    EXPECT_DOUBLE_EQ(again->get_tasa_dolar(), 40.5);
    auto flour = again->get_products("harina");
    ASSERT_EQ(flour.size(), 1u);
    EXPECT_EQ(flour[0].codigo, "HP-1");
    EXPECT_TRUE(again->get_products("azucar").empty());
    // The search was rebuilt from the restored products (the server's dump leaves it out).
    auto page = again->get_sellable_page("harin", std::nullopt, std::nullopt, 20);
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0].codigo, "HP-1");
    // The restore is in the audit trail of the restored store.
    EXPECT_EQ(again->get_raw_data("SELECT COUNT(*) FROM auditoria WHERE objeto LIKE 'Restaurar respaldo %'")[0][0].as_int(), 1);

    // The store it replaced is aside, whole, and holds what came after the backup.
    auto aside = names_starting(*plan().folder, "antes_de_restaurar_");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(aside[0].size() > compressed().size() &&
                aside[0].compare(aside[0].size() - compressed().size(), std::string::npos, compressed()) == 0)
        << aside[0];
    TempDir work;
    unpack_backup_file(*plan().folder / aside[0], work / "plain");
    ASSERT_TRUE(check_unpacked_backup(work / "plain", engine()).ok);
    // A plain text search serves both engines: a dump is text, and SQLite keeps short strings
    // readable inside its pages. AZ-1 was added after the backup, so finding it shows that this
    // file holds the replaced store, not the restored one.
    const std::string text = read_text(work / "plain");
    EXPECT_NE(text.find("AZ-1"), std::string::npos);
    // Retention never counts it among the program's backups.
    EXPECT_FALSE(is_backup_file_name(aside[0], compressed()));
}

TEST_P(BackupRestoreTest, ADamagedForeignOrNewerBackupIsRefusedAndNothingIsTouched) {
    auto db = make_facade(config, data_dir->path());
    ASSERT_TRUE(db->add_product("HP-1", "Harina PAN", 1, 2, 3, "Unidad").ok);
    settle_server();
    Result taken = db->backup_now(plan());
    ASSERT_TRUE(taken.ok) << taken.message;
    const fs::path good = file_of(taken);
    TempDir bad;
    // The good backup is unpacked once, and most cases below spoil one property of that plain
    // copy, so each refusal can be traced to a single cause.
    unpack_backup_file(good, bad / "plain");
    const std::string plain_text = read_text(bad / "plain");

    // Each file is made by `make` in the temporary folder.
    struct Case {
        // The lambdas run inside the loop, not here, and capture the temporary folder and the good
        // copy by reference, so both must stay in scope until the loop ends. refusal_start is
        // compared as a prefix; the program may add details after it.
        std::string name;
        std::function<fs::path()> make;
        std::string refusal_start;
    };
    std::vector<Case> cases = {
        {"texto", [&] {
             // The name ends in .db.gz but the content is plain text, so the refusal has to come
             // from what is inside the file.
             write_text(bad / "notas.db.gz", "no es un respaldo\n");
             return bad / "notas.db.gz";
         },
         "El archivo no es un respaldo de Vendara POS."},
        {"cortado", [&] {
             // The first half keeps the gzip header, so the file is still taken for a compressed
             // backup and fails while unpacking. That is why its message differs from the one for
             // a foreign file.
             std::string whole = read_text(good);
             write_text(bad / "cortado.gz", whole.substr(0, whole.size() / 2));
             return bad / "cortado.gz";
         },
         "No se pudo restaurar el respaldo: El respaldo está dañado o incompleto"},
    };
    // SQLite cases alter a real database file, server cases edit the text of the dump.
    if (!is_mysql()) {
        cases.push_back({"otro programa", [&] {
                             fs::path f = bad / "otro.db";
                             sqlite3* h = nullptr;
                             // A healthy SQLite database with another program's table: it opens
                             // without trouble, so only its contents give it away.
                             sqlite3_open(f.c_str(), &h);
                             sqlite3_exec(h, "CREATE TABLE notas (id INTEGER PRIMARY KEY, texto TEXT)", nullptr, nullptr, nullptr);
                             sqlite3_close(h);
                             return f;
                         },
                         "El archivo no es un respaldo de Vendara POS."});
        cases.push_back({"versión nueva", [&] {
                             fs::path f = bad / "nuevo.db";
                             fs::copy_file(bad / "plain", f);
                             sqlite3* h = nullptr;
                             sqlite3_open(f.c_str(), &h);
                             std::string sql = "PRAGMA user_version = " + std::to_string(SCHEMA_VERSION + 1);
                             sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr);
                             sqlite3_close(h);
                             return f;
                         },
                         "El respaldo es de una versión más nueva del programa"});
        cases.push_back({"páginas dañadas", [&] {
                             // A product table's page overwritten in the middle: the file still
                             // opens, only the integrity check finds it.
                             fs::path f = bad / "danado.db";
                             sqlite3* h = nullptr;
                             sqlite3_open((bad / "plain").c_str(), &h);
                             sqlite3_stmt* st = nullptr;
                             // The root page is looked up, not assumed, because it depends on the
                             // order in which the schema was created. The handle is closed before
                             // the file is read as bytes.
                             sqlite3_prepare_v2(h, "SELECT rootpage FROM sqlite_master WHERE name = 'producto'", -1, &st, nullptr);
                             sqlite3_step(st);
                             int root = sqlite3_column_int(st, 0);
                             sqlite3_finalize(st);
                             sqlite3_close(h);
                             std::string bytes = read_text(bad / "plain");
                             // Pages are numbered from 1 and taken as 4096 bytes, so root page 5
                             // starts at byte 16384 and bytes 16400 to 20463 are overwritten. The
                             // 16 bytes left at the start keep the page's own header. Page 1, with
                             // the file header and schema, is not touched, so the file still
                             // opens. Another page size would need other numbers here.
                             for (size_t i = 16; i < 4096 - 16; ++i) bytes[(root - 1) * 4096 + i] = char(0x5a);
                             write_text(f, bytes);
                             return f;
                         },
                         "El respaldo está dañado: no pasó la verificación de integridad."});
    } else {
        cases.push_back({"versión nueva", [&] {
                             // The group keeps everything up to the version number, and only the
                             // digits are replaced. It is written $01 because the new number
                             // follows directly: "$1" followed by 24 could be read as group 12,
                             // while "$01" followed by 24 is group 1 and then 24.
                             std::string text = std::regex_replace(
                                 plain_text, std::regex(R"((INSERT INTO `vendara_schema_version` VALUES\s*\(1,)\d+)"),
                                 "$01" + std::to_string(SCHEMA_VERSION + 1));
                             write_text(bad / "nuevo.sql", text);
                             return bad / "nuevo.sql";
                         },
                         "El respaldo es de una versión más nueva del programa"});
        cases.push_back({"sin final", [&] {
                             // Cuts at the closing line mysqldump writes. The statements before it
                             // are all present, so the missing end marker is the only sign that
                             // the dump was interrupted.
                             write_text(bad / "sinfinal.sql", plain_text.substr(0, plain_text.rfind("-- Dump completed")));
                             return bad / "sinfinal.sql";
                         },
                         "El respaldo está incompleto: le falta su final."});
        cases.push_back({"otro programa", [&] {
                             // Only the CREATE TABLE is renamed; the version row and the end
                             // marker stay, so the refusal depends on the dump not creating the
                             // product table.
                             std::string text = std::regex_replace(plain_text, std::regex("CREATE TABLE `producto`"),
                                                                   "CREATE TABLE `articulo`");
                             write_text(bad / "otro.sql", text);
                             return bad / "otro.sql";
                         },
                         "El archivo no es un respaldo de Vendara POS."});
    }
    // Listed once, after the good backup and before the first case, so a file left behind by any
    // case shows up. The spoiled files are written elsewhere and do not count.
    const auto files_before = names_starting(*plan().folder, "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Result r = db->restore_backup(c.make(), plan());
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message.rfind(c.refusal_start, 0), 0u) << r.message;
        // Nothing was set aside or left behind, and the store is as it was.
        EXPECT_EQ(names_starting(*plan().folder, ""), files_before);
        // The count reads the product table and the next line goes through the search, so damage
        // to either one is noticed.
        EXPECT_EQ(count(*db, "producto"), 1);
        EXPECT_EQ(db->get_products("harina").size(), 1u);
    }
    // A file that is not there.
    Result missing = db->restore_backup(bad / "no-existe.db.gz", plan());
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.message.rfind("No existe el respaldo ", 0), 0u) << missing.message;
}

TEST_P(BackupRestoreTest, OnlyAnAdministratorBacksUpNowOrRestores) {
    auto db = make_facade(config, data_dir->path());
    ASSERT_TRUE(db->add_user("vera", "clave-vera", "Vera", "Díaz", "", "vendedor").ok);
    settle_server();
    // Taken before the seller logs in, so the restore below is given a valid file and can be
    // refused only for lack of permission.
    Result taken = db->backup_now(plan());
    ASSERT_TRUE(taken.ok) << taken.message;
    // The facade remembers who logged in: from here on its calls are made as the seller.
    ASSERT_TRUE(db->login("vera", "clave-vera").has_value());
    // Both refusals are measured against this listing, so neither may leave a new backup nor a
    // store set aside.
    const auto before = names_starting(*plan().folder, "");
    Result now = db->backup_now(plan());
    EXPECT_FALSE(now.ok);
    EXPECT_NE(now.message.find("No tiene permiso"), std::string::npos) << now.message;
    Result restore = db->restore_backup(file_of(taken), plan());
    EXPECT_FALSE(restore.ok);
    EXPECT_NE(restore.message.find("No tiene permiso"), std::string::npos) << restore.message;
    EXPECT_EQ(names_starting(*plan().folder, ""), before);
}

// A TEST_P body does not run until its suite is instantiated. BackupJobTest is a plain TEST and
// does not depend on this line.
VENDARA_ENGINES(BackupRestoreTest);

}  // namespace
