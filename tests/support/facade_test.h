#pragma once
#include <memory>
#include <stdexcept>
#include <string>

#include "database_manager.h"
#include "support/engine_fixture.h"
#include "support/facade_fixture.h"
#include "util/clock.h"
#include "util/log.h"

namespace vendara::test {

// A facade over a fresh database of the case's engine, with plain-SQL helpers so that a
// store's own writes are checked against rows it did not make.
class FacadeTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        AppLogger::set_console(false);
        db = make_facade(config, data_dir->path());
    }
    void TearDown() override {
        db.reset();
        set_clock(nullptr);
        EngineTest::TearDown();
    }

    // Runs one write and commits it; returns the new key of an insert.
    int64_t exec(const std::string& sql, const Params& params = {}) {
        auto conn = db->get_connection();
        int64_t id = conn.execute(sql, params).lastrowid();
        conn.commit();
        return id;
    }
    // The first column of the first row; throws when the query fails or returns nothing.
    Value scalar(const std::string& sql, const Params& params = {}) {
        auto conn = db->get_connection();
        auto row = conn.execute(sql, params).fetchone();
        if (!row) throw std::runtime_error("no row: " + sql);
        return (*row)[0];
    }
    int64_t count(const std::string& table) { return scalar("SELECT COUNT(*) FROM " + table).as_int(); }
    double stock_of(int64_t pid) {
        return scalar("SELECT producto_stock_total FROM producto WHERE producto_id = %s", {pid}).as_double();
    }

    std::unique_ptr<DatabaseManager> db;
};

}  // namespace vendara::test
