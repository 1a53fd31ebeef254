/*
 * Adds shortcuts to the shared view fixture for filling the catalogue with categories, products
 * and files. Data goes in through the database's own methods, and the new ids are read back for
 * the tests to use. Setup that fails ends the run with qFatal, so a test never continues on
 * missing data.
 */
#pragma once
#include <QFile>
#include <QtTest>
#include <memory>
#include <string>

#include "auth.h"
#include "database_manager.h"
#include "theme/theme.h"
#include "ui/support/shell_env.h"
#include "ui/support/ui_engine.h"
#include "ui/support/view_fixture.h"

namespace vendara::test {

// The view tests' world, with the catalogue's own helpers.
struct CatalogueFixture : ViewFixture {
    AuthSystem& auth() { return *ctx->auth; }

    int64_t category(const std::string& name, const std::string& where = "") {
        if (!db.add_category(name, where).ok) qFatal("add_category");
        // The insert's id is not used, so the highest one is taken as the new row's. That holds
        // while ids only grow and nothing else adds categories in between.
        return db.get_raw_data("SELECT MAX(categoria_id) AS id FROM categoria").front()["id"].as_int();
    }
    int64_t product(const std::string& code, const std::string& name, double cost, double price, double stock,
                    const std::string& unit = "Unidad", std::optional<int64_t> cid = std::nullopt) {
        if (!db.add_product(code, name, cost, price, stock, unit, cid).ok) qFatal("add_product");
        // Read back by code, so each product needs a code of its own.
        return db.get_product_by_code(code)->id;
    }
    std::optional<Product> by_code(const std::string& code) { return db.get_product_by_code(code); }
    int64_t count(const std::string& table) {
        // A table name can't be passed as a bound value, so it is joined into the statement: give
        // a plain table name.
        return db.get_raw_data("SELECT COUNT(*) AS n FROM " + table).front()["n"].as_int();
    }
    // Writes `bytes` to a file of the run's folder and returns its path.
    QString file(const QString& name, const QByteArray& bytes) {
        QString path = QString::fromStdString((env.root() / name.toStdString()).string());
        QFile f(path);
        // WriteOnly empties an existing file of the same name. QFile closes when the function
        // returns, so the bytes are written out before the caller uses the path.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(path));
        return path;
    }
};

}  // namespace vendara::test
