// The SQLite connection source: one long-lived connection per thread, kept clean between
// operations, replaced when it can no longer be trusted, with the journal chosen by the disk.
#include <gtest/gtest.h>
#include <sys/vfs.h>

#include <thread>

#include "db/sqlite_source.h"
#include "support/temp_dir.h"

using namespace vendara;
using namespace vendara::test;

namespace {

// The wrapper ends with the function, which hands the thread's connection back for the next
// operation. The helpers and inner blocks here depend on that.
void make_table(SQLiteSource& source) {
    UniversalConnection c(source.connection(), "sqlite");
    c.execute("CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, v TEXT)");
    c.commit();
}

// COUNT(*) gives one row even for an empty table, so the result of fetchone is used without a
// check.
int64_t count_rows(SQLiteSource& source) {
    UniversalConnection c(source.connection(), "sqlite");
    return c.execute("SELECT COUNT(*) FROM t").fetchone()->operator[](0).as_int();
}

}  // namespace

TEST(SqliteSource, OneConnectionPerThreadServesEveryOperationOfThatThread) {
    TempDir dir;
    SQLiteSource source(dir / "a.db");
    make_table(source);
    for (int i = 0; i < 50; ++i) {
        UniversalConnection c(source.connection(), "sqlite");
        c.execute("INSERT INTO t (v) VALUES (%s)", {std::to_string(i)});
        c.commit();
    }
    EXPECT_EQ(count_rows(source), 50);
    // make_table, 50 inserts and one count make 52 operations on a single connection.
    EXPECT_EQ(source.opened_count(), 1);
    // Another thread gets a connection of its own and keeps it too.
    std::thread other([&] {
        for (int i = 0; i < 5; ++i) count_rows(source);
    });
    // Joined before the counter is read, so the other thread's connection is already included.
    other.join();
    EXPECT_EQ(source.opened_count(), 2);
    // An operation inside another on the same thread does not share its transaction.
    UniversalConnection outer(source.connection(), "sqlite");
    outer.execute("INSERT INTO t (v) VALUES ('outer')");
    {
        UniversalConnection inner(source.connection(), "sqlite");
        // The outer insert is not committed yet, so a separate connection sees 50 rows; sharing
        // the outer one would show 51.
        EXPECT_EQ(inner.execute("SELECT COUNT(*) FROM t").fetchone()->operator[](0).as_int(), 50);
    }
    outer.commit();
    EXPECT_EQ(count_rows(source), 51);
}

TEST(SqliteSource, AnOperationThatFailsLeavesTheConnectionRolledBackAndClean) {
    TempDir dir;
    SQLiteSource source(dir / "a.db");
    make_table(source);
    struct Case {
        const char* what;
        bool throw_after_insert;  // a failure of the store's own code, else the engine's
    } cases[] = {{"store failure", true}, {"engine failure", false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        try {
            UniversalConnection c(source.connection(), "sqlite");
            // The transaction is still open when the exception leaves the block, so the end of c
            // has to roll it back; there is no explicit rollback here.
            c.execute("BEGIN TRANSACTION");
            c.execute("INSERT INTO t (v) VALUES ('lost')");
            if (k.throw_after_insert) throw std::runtime_error("boom");
            c.execute("INSERT INTO no_such_table VALUES (1)");
            FAIL() << "the engine accepted a missing table";
        } catch (const std::exception&) {
        }
        EXPECT_EQ(count_rows(source), 0);
        {
            // The same connection starts a new transaction: nothing was left open.
            UniversalConnection c(source.connection(), "sqlite");
            // SQLite refuses BEGIN inside an open transaction, so this line fails if the failed
            // operation left one behind.
            c.execute("BEGIN TRANSACTION");
            c.execute("INSERT INTO t (v) VALUES ('kept')");
            c.commit();
        }
        EXPECT_EQ(count_rows(source), 1);
        UniversalConnection c(source.connection(), "sqlite");
        c.execute("DELETE FROM t");
        c.commit();
    }
    // Still one connection after both cases: an ordinary failure is rolled back, not answered by
    // opening the file again.
    EXPECT_EQ(source.opened_count(), 1);
}

TEST(SqliteSource, AFileReplacedUnderTheConnectionIsReopened) {
    TempDir dir;
    auto path = dir / "a.db";
    // With a rollback journal the committed data is in the one file. WAL could leave part of it in
    // a side file that the rename below would not carry along.
    SQLiteSource source(path, SQLiteJournal::Rollback);
    make_table(source);
    {
        UniversalConnection c(source.connection(), "sqlite");
        c.execute("INSERT INTO t (v) VALUES ('old file')");
        c.commit();
    }
    // Another file takes the name (a restored copy, say), with two rows.
    auto fresh = dir / "b.db";
    {
        SQLiteSource other(fresh, SQLiteJournal::Rollback);
        make_table(other);
        UniversalConnection c(other.connection(), "sqlite");
        c.execute("INSERT INTO t (v) VALUES ('new 1')");
        c.execute("INSERT INTO t (v) VALUES ('new 2')");
        c.commit();
    }
    // The connection already open still points at the old file, which has one row. The source has
    // to notice the change at its next use and open the path again.
    std::filesystem::rename(fresh, path);
    EXPECT_EQ(count_rows(source), 2);
    EXPECT_EQ(source.opened_count(), 2);
}

TEST(SqliteSource, CachedStatementsFollowAChangeOfTheTable) {
    TempDir dir;
    SQLiteSource source(dir / "a.db");
    make_table(source);
    auto columns = [&] {
        UniversalConnection c(source.connection(), "sqlite");
        c.execute("INSERT INTO t (v) VALUES ('x')");
        c.commit();
        // The query text is the same on both calls, so a cached statement can be reused. Its
        // column names must still be those of the table as it is now.
        return c.execute("SELECT * FROM t").fetchone()->columns();
    };
    EXPECT_EQ(columns(), (std::vector<std::string>{"id", "v"}));
    {
        // Another connection (another terminal) adds a column.
        auto other = open_sqlite(dir / "a.db");
        other->run("ALTER TABLE t ADD COLUMN w TEXT", {});
    }
    EXPECT_EQ(columns(), (std::vector<std::string>{"id", "v", "w"}));
}

TEST(SqliteSource, JournalFollowsTheFileSystem) {
    struct Case {
        long f_type;
        bool network;
    } cases[] = {{0x6969, true},        {0x517B, true},      {static_cast<long>(0xFF534D42), true},
                 {static_cast<long>(0xFE534D42), true}, {0xEF53, false} /* ext4 */, {0x01021994, false} /* tmpfs */,
                 {0x9123683E, false} /* btrfs */};
    for (const auto& k : cases) EXPECT_EQ(is_network_file_system(k.f_type), k.network) << std::hex << k.f_type;

    TempDir dir;
    struct statfs fs {};
    ASSERT_EQ(::statfs(dir.path().c_str(), &fs), 0);
    // The table below expects Auto to choose WAL, which holds for a local disk only.
    if (is_network_file_system(static_cast<long>(fs.f_type))) GTEST_SKIP() << "the temp folder is on a network disk";
    struct Mode {
        SQLiteJournal wanted;
        const char* journal;
        int64_t synchronous;  // 1 NORMAL, 2 FULL
    } modes[] = {{SQLiteJournal::Auto, "wal", 1}, {SQLiteJournal::Rollback, "delete", 2}, {SQLiteJournal::Wal, "wal", 1}};
    // WAL mode is recorded in the database file, so each mode gets a file of its own (j0, j1, j2)
    // and inherits nothing.
    int n = 0;
    for (const auto& m : modes) {
        SQLiteSource source(dir / ("j" + std::to_string(n++) + ".db"), m.wanted);
        UniversalConnection c(source.connection(), "sqlite");
        EXPECT_EQ(c.execute("PRAGMA journal_mode").fetchone()->operator[](0).as_text(), m.journal);
        // synchronous belongs to the connection and not to the file, so it has to be read through
        // the one the source handed out.
        EXPECT_EQ(c.execute("PRAGMA synchronous").fetchone()->operator[](0).as_int(), m.synchronous);
    }
}
