// The scheduled backup: taken when the last one is a day old and something changed, skipped in
// between whatever changed, and still pruned by the retention rule; a backup without schedule
// takes a changed store at once. The server's dump leaves the rebuildable search out.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "db/backup_archive.h"
#include "db/backup_retention.h"
#include "support/engine_fixture.h"
#include "support/facade_fixture.h"
#include "support/fixed_clock.h"
#include "util/clock.h"

using namespace vendara;
using namespace vendara::test;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> own_backups(const fs::path& dir, const std::string& ext) {
    std::vector<std::string> out;
    if (!fs::exists(dir)) return out;
    for (const auto& e : fs::directory_iterator(dir))
        if (is_backup_file_name(e.path().filename().string(), ext)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

class BackupScheduleTest : public EngineTest {
protected:
    void TearDown() override {
        set_clock(nullptr);
        EngineTest::TearDown();
    }
    // Server change times are whole seconds: a change must settle before it is fingerprinted.
    void settle_server() {
        if (is_mysql()) std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    }
};

TEST_P(BackupScheduleTest, ADailyBackupWaitsADayTakesOnlyChangesAndKeepsItsRetention) {
    auto db = make_facade(config, data_dir->path());
    ASSERT_TRUE(db->add_product("HP-1", "Harina PAN", 1, 2, 3, "Unidad").ok);
    const std::string ext = is_mysql() ? ".sql.gz" : ".db.gz";
    const fs::path folder = data_dir->path() / "Backups";
    auto clock = std::make_shared<FixedClock>(local_time(2026, 3, 1, 20, 0, 0));
    set_clock(clock);
    BackupPlan daily;
    daily.keep = 3;
    daily.every = std::chrono::hours(24);
    settle_server();

    struct Step {
        int hours_later;     // since the previous step
        bool change_first;   // a change of data before the step
        bool taken;          // a new file
    } steps[] = {
        {0, false, true},    // the first one
        {2, true, false},    // changed, but the last copy is 2 h old
        {21, true, false},   // 23 h: still under a day
        {2, false, true},    // 25 h: due, and the changes are copied
        {24, false, false},  // a day later with nothing changed: no copy
        {24, true, true},
        {24, true, true},
        {24, true, true},
        {24, true, true},    // five taken: the oldest go, this month's newest three stay
    };
    size_t files = 0, n = 0;
    double rate = 40;
    for (const auto& s : steps) {
        SCOPED_TRACE("step " + std::to_string(++n));
        clock->advance(std::chrono::hours(s.hours_later));
        if (s.change_first) {
            ASSERT_TRUE(db->update_tasa_dolar(rate += 1).ok);
            settle_server();
        }
        EXPECT_EQ(db->backup_due(daily), s.taken);
        auto before = own_backups(folder, ext);
        Result r = db->backup_database(daily);
        ASSERT_TRUE(r.ok) << r.message;
        auto after = own_backups(folder, ext);
        if (s.taken) {
            EXPECT_EQ(r.message.rfind("Backup en: ", 0), 0u) << r.message;
            files = std::min<size_t>(files + 1, 3);
        }
        EXPECT_EQ(after.size(), files);
        if (!s.taken) EXPECT_EQ(after, before);
    }
    // The newest three, all of March (one of them is also the month's newest).
    auto left = own_backups(folder, ext);
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left.back(), "backup_20260307_210000" + ext);

    // "Respaldar ahora": no schedule, a changed store is copied at once.
    clock->advance(std::chrono::hours(1));
    ASSERT_TRUE(db->update_tasa_dolar(rate + 1).ok);
    settle_server();
    BackupPlan now = daily;
    now.every.reset();
    EXPECT_TRUE(db->backup_due(now));
    Result r = db->backup_database(now);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(own_backups(folder, ext).back(), "backup_20260307_220000" + ext);

    // The server's dump holds the products but not the search tables the program rebuilds.
    if (is_mysql()) {
        TempDir work;
        unpack_backup_file(folder / own_backups(folder, ext).back(), work / "dump.sql");
        std::ifstream in(work / "dump.sql");
        std::stringstream text;
        text << in.rdbuf();
        const std::string dump = text.str();
        EXPECT_NE(dump.find("CREATE TABLE `producto`"), std::string::npos);
        EXPECT_NE(dump.find("Harina PAN"), std::string::npos);
        EXPECT_EQ(dump.find("CREATE TABLE `producto_trigrama`"), std::string::npos);
        EXPECT_EQ(dump.find("CREATE TABLE `producto_busqueda`"), std::string::npos);
    }
}

TEST(BackupTime, ReadFromTheNamesTheProgramGives) {
    EXPECT_EQ(backup_time("backup_20260301_201500.db"), local_time(2026, 3, 1, 20, 15, 0));
    EXPECT_EQ(backup_time("backup_20261231_235959.sql"), local_time(2026, 12, 31, 23, 59, 59));
    for (const char* other : {"backup_2026031_201500.db", "copia_20260301_201500.db", "backup_20260301-201500.db",
                              "backup_2026030a_201500.db", ""})
        EXPECT_FALSE(backup_time(other)) << other;
}

VENDARA_ENGINES(BackupScheduleTest);

}  // namespace
