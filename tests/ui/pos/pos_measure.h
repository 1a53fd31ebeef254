#pragma once
// `pos_terminal_test --measure DBFILE`: times the terminal against a large SQLite catalogue (the
// benchmark generator's database) and prints the figures; `--measure mysql:HOST:PORT:USER:PASSWORD:DATABASE`
// does the same on a MariaDB database. It asserts nothing; the test run never calls it.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "auth.h"
#include "database_manager.h"
#include "models/product_grid_model.h"
#include "search_terms.h"
#include "modules/pos/pos_module.h"
#include "ui/support/scripted_dialogs.h"
#include "util/log.h"

namespace vendara::test {

struct Timing {
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    void print(const char* what) const {
        if (ms.empty()) return;
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        auto at = [&](double q) { return s[std::min(s.size() - 1, static_cast<size_t>(q * (s.size() - 1) + 0.5))]; };
        double sum = 0;
        for (double v : s) sum += v;
        std::printf("%-46s n=%3zu  median %7.2f ms  p90 %7.2f ms  max %7.2f ms  mean %7.2f ms\n", what, s.size(),
                    at(0.5), at(0.9), s.back(), sum / s.size());
    }
};

inline void flush_events() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// A large catalogue (an SQLite file, or a MariaDB database named "mysql:HOST:PORT:USER:PASSWORD:DATABASE")
// opened for measuring, with a benchmark administrator logged in,
// scripted boxes and a quiet console.
struct MeasureStore {
    static FacadeOptions options() {
        FacadeOptions fo;
        fo.optimize_at_start = false;
        fo.maintenance_at_close = false;
        return fo;
    }
    MeasureStore(const nlohmann::json& section, const std::filesystem::path& dir)
        : db(section, Logger("ROV_Ivo"), dir, options()), auth(db) {
        auth.current_user = CurrentUser{1, "Benchmark", "admin", "admin"};
    }
    DatabaseManager db;
    AuthSystem auth;
};

// None (after saying so) when the file does not exist.
inline std::unique_ptr<MeasureStore> open_measure_store(const char* db_file) {
    namespace fs = std::filesystem;
    std::string target = db_file;
    nlohmann::json section;
    fs::path dir = fs::current_path();
    if (target.rfind("mysql:", 0) == 0) {
        std::vector<std::string> f;
        std::string rest = target.substr(6);
        for (size_t at; (at = rest.find(':')) != std::string::npos; rest = rest.substr(at + 1)) f.push_back(rest.substr(0, at));
        f.push_back(rest);
        if (f.size() != 5) {
            std::fprintf(stderr, "mysql:HOST:PORT:USER:PASSWORD:DATABASE\n");
            return nullptr;
        }
        section = {{"engine", "mysql"}, {"host", f[0]}, {"port", std::stoi(f[1])}, {"user", f[2]}, {"password", f[3]},
                   {"database", f[4]}};
    } else {
        if (!fs::exists(db_file)) {
            std::fprintf(stderr, "no such database: %s\n", db_file);
            return nullptr;
        }
        fs::path path = fs::absolute(db_file);
        section = {{"engine", "sqlite"}, {"database", path.string()}};
        dir = path.parent_path();
    }
    AppLogger::set_console(false);
    ui::set_dialogs(std::make_shared<ScriptedDialogs>());
    auto store = std::make_unique<MeasureStore>(section, dir);
    auto products = store->db.get_raw_data("SELECT COUNT(*) AS n FROM producto").front()["n"].as_int();
    std::printf("catalogue: %lld products in %s (%s)\n", static_cast<long long>(products), store->db.db_path.c_str(),
                store->db.engine.c_str());
    return store;
}

inline int measure_terminal(const char* db_file) {
    auto store = open_measure_store(db_file);
    if (!store) return 2;
    DatabaseManager& db = store->db;
    AuthSystem& auth = store->auth;
    db.clear_temp_carts(1);

    QWidget window;
    window.resize(1400, 900);
    QElapsedTimer build;
    build.start();
    auto* pos = new ui::POSModule(&window, db, auth, nullptr);
    auto* lay = new QVBoxLayout(&window);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(pos);
    window.show();
    flush_events();
    std::printf("terminal built and shown: %.1f ms\n", build.nsecsElapsed() / 1e6);

    // A key in the search field until the grid has painted the result.
    Timing per_key, per_key_rare;
    auto type_word = [&](const QString& word, Timing& into) {
        pos->search_field()->clear();
        pos->refresh_products();
        flush_events();
        for (QChar ch : word) {
            QElapsedTimer t;
            t.start();
            QTest::keyClick(pos->search_field(), ch.toLatin1());
            // What the key posted (layout, the view's update) runs before the clock stops.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            pos->product_view()->viewport()->repaint();
            into.add(t.nsecsElapsed() / 1e6);
        }
    };
    for (const char* w : {"harina", "ron santa", "queso", "cafe", "aceite", "pasta"}) type_word(w, per_key);
    for (const char* w : {"zzqx", "xylofono"}) type_word(w, per_key_rare);
    // Each term of the measured set: all but its last character typed, then the last key timed.
    Timing per_term;
    for (const auto& term : bench::search_terms()) {
        const QString text = QString::fromStdString(term.text);
        pos->search_field()->setText(text.left(text.size() - 1));
        pos->refresh_products();
        flush_events();
        QElapsedTimer t;
        t.start();
        if (text.back().unicode() < 0x80) {
            QTest::keyClick(pos->search_field(), text.back().toLatin1());
        } else {  // QTest types ASCII only: the edit a person's key makes
            pos->search_field()->setText(text);
            emit pos->search_field()->textEdited(text);
        }
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        pos->product_view()->viewport()->repaint();
        per_term.add(t.nsecsElapsed() / 1e6);
    }
    // Scrolling to the end of the first pages.
    Timing per_page;
    pos->search_field()->clear();
    pos->refresh_products();
    flush_events();
    for (int i = 0; i < 10 && pos->product_model()->canFetchMore({}); ++i) {
        QElapsedTimer t;
        t.start();
        pos->product_model()->fetchMore({});
        pos->product_view()->viewport()->repaint();
        per_page.add(t.nsecsElapsed() / 1e6);
    }

    // Enter in the barcode field until the line is in the cart and the cart has painted.
    auto codes = db.get_raw_data(
        "SELECT producto_codigo FROM producto WHERE producto_stock_total > 10 AND producto_tipo_unidad NOT IN "
        "('Kilogramo', 'Libra') ORDER BY producto_id DESC LIMIT 40");
    Timing per_scan;
    for (const auto& r : codes) {
        const QString code = QString::fromStdString(r["producto_codigo"].as_text());
        pos->barcode_field()->setText(code);
        size_t before = pos->current_tab()->carrito.size();
        QElapsedTimer t;
        t.start();
        QTest::keyClick(pos->barcode_field(), Qt::Key_Return);
        pos->cart_view()->viewport()->repaint();
        double ms = t.nsecsElapsed() / 1e6;
        if (pos->current_tab()->carrito.size() != before + 1) {
            std::fprintf(stderr, "code %s did not reach the cart\n", code.toStdString().c_str());
            continue;
        }
        per_scan.add(ms);
        if (pos->current_tab()->carrito.size() >= 20) pos->vaciar_carrito();
    }
    pos->vaciar_carrito();

    per_key.print("search key -> grid painted (common words)");
    per_key_rare.print("search key -> grid painted (no match, full scan)");
    per_term.print("search key -> grid painted (111-term set)");
    per_page.print("next page of the grid while scrolling");
    per_scan.print("barcode Enter -> line in cart, cart painted");
    db.clear_temp_carts(1);
    return 0;
}

}  // namespace vendara::test
