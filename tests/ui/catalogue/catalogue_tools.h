/*
 * Drives the real widgets by hand-run commands, either to time them or to photograph them. The
 * measurements print milliseconds to stdout: measure_inventory goes through reading, opening,
 * typing, importing and reloading on one store, and each stage works on what the stage before left
 * behind. measure_import times the store's import alone, with no widget. take_screenshots fills a
 * fixture with a small catalogue, then walks one shell through inventory, import preview,
 * categories, users and a seller's profile, saving a PNG at each stop. Events have to be settled
 * before each picture, or it would show a half-updated window.
 */
#pragma once
// `inventory_test --measure DBFILE` times the inventory window against a large SQLite store (the
// benchmark generator's database) and a 10,000-row import; `inventory_test --screenshots DIR
// [Light|Dark]` takes pictures of the catalogue views for a person to look at. Neither asserts
// anything, and the test run calls neither.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScreen>
#include <QTableView>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "auth.h"
#include "catalogue_fixture.h"
#include "ui/pos/pos_measure.h"
#include "database_manager.h"
#include "modules/categories/categories_module.h"
#include "modules/inventory/import_dialog.h"
#include "modules/inventory/inventory_module.h"
#include "modules/inventory/inventory_table_model.h"
#include "modules/inventory/product_form.h"
#include "modules/users/users_module.h"
#include "services/catalogue_csv.h"
#include "shell/sidebar.h"
#include "ui/support/scripted_dialogs.h"
#include "util/log.h"
#include "util/money.h"

namespace vendara::test {

// The timing and event helpers of the terminal's measurements.
inline void flush() { flush_events(); }

// Wraps bare samples in the terminal's Timing, so these figures are summarised in the same way as
// the others.
inline void print_times(const char* what, const std::vector<double>& ms) {
    Timing t;
    t.ms = ms;
    t.print(what);
}

// Returns 2 when the store cannot be opened, 1 when the first import fails and 0 otherwise. db
// refers into store, so store has to outlive the view and the window.
inline int measure_inventory(const char* db_file) {
    auto store = open_measure_store(db_file);
    if (!store) return 2;
    DatabaseManager& db = store->db;

    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        std::vector<Product> rows = db.get_products_page("", {}, std::nullopt, ui::InventoryTableModel::PAGE_ROWS + 1);
        // Nanoseconds divided by 1e6 keep the fraction of a millisecond: 2,500,000 ns prints as
        // 2.5.
        double read = t.nsecsElapsed() / 1e6;
        t.restart();
        InventoryKpis k = db.get_inventory_kpis();
        double kpis = t.nsecsElapsed() / 1e6;
        std::printf("  get_products_page (first): %.1f ms, get_inventory_kpis: %.1f ms (%lld items)\n", read, kpis,
                    static_cast<long long>(k.total_items));
    }
    std::vector<double> opens;
    ui::InventoryModule* view = nullptr;
    QWidget window;
    window.resize(1366, 768);
    // Reads the process's resident size in kB from the Linux status file. For "VmRSS:   12345 kB",
    // mid(6) drops the label, trimming and splitting leave "12345". Where the file does not open
    // it returns 0, so the growth printed later is 0.0. The 0L keeps every return a long, as the
    // lambda's deduced type requires.
    auto rss_kb = [] {
        QFile f("/proc/self/status");
        if (!f.open(QIODevice::ReadOnly)) return 0L;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLong();
        return 0L;
    };
    // Taken before the first view exists; the later difference covers whatever the three openings
    // left resident, not strictly one view.
    const long rss_before = rss_kb();
    for (int round = 0; round < 3; ++round) {
        // The previous view goes before the timer starts, so its teardown is not counted. In the
        // first round this deletes a null pointer, which does nothing; the view of the last round
        // stays for the typing below.
        delete view;
        QElapsedTimer t;
        t.start();
        view = new ui::InventoryModule(&window, db);
        view->resize(window.size());
        window.show();
        // From the second round on the window is already visible, and a child added to a visible
        // parent stays hidden until it is shown itself.
        view->show();
        // repaint() paints at once, where update() would only queue the work and leave it out of
        // the time.
        view->table()->viewport()->repaint();
        flush();
        opens.push_back(t.nsecsElapsed() / 1e6);
    }
    print_times("open the inventory (read, KPIs, model, painted)", opens);
    std::printf("  resident memory added by the open view: %.1f MB\n", (rss_kb() - rss_before) / 1024.0);

    std::vector<double> keys, rare, erase;
    // Types a word one key at a time, each key a sample in `into`, then removes two letters, each
    // a sample in `erase`. "harina" adds 6 samples to keys and 2 to erase; the eight words
    // together give 42 common, 12 unmatched and 16 backspace samples. The clearing at the start is
    // not timed.
    auto type_word = [&](const QString& word, std::vector<double>& into) {
        view->search_entry()->clear();
        flush();
        for (QChar ch : word) {
            QElapsedTimer t;
            t.start();
            // toLatin1() gives 0 for a character outside Latin-1, so the words have to stay within
            // it.
            QTest::keyClick(view->search_entry(), ch.toLatin1());
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            view->table()->viewport()->repaint();
            into.push_back(t.nsecsElapsed() / 1e6);
        }
        for (int i = 0; i < 2; ++i) {
            QElapsedTimer t;
            t.start();
            QTest::keyClick(view->search_entry(), Qt::Key_Backspace);
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            view->table()->viewport()->repaint();
            erase.push_back(t.nsecsElapsed() / 1e6);
        }
    };
    for (const char* w : {"harina", "ron coposa", "queso", "cafe", "galleta", "7590000001"}) type_word(w, keys);
    for (const char* w : {"zzqx", "xylofono"}) type_word(w, rare);
    print_times("search key -> table painted (common words)", keys);
    print_times("search key -> table painted (no match)", rare);
    print_times("backspace -> table painted", erase);

    // 10,000 rows: half update products of the store, half are new.
    std::string csv = "Código;Nombre;Precio Compra;Precio Venta;Stock;Unidad;Categoría\r\n";
    // A store with fewer products gives fewer updates: with 200 of them, 200 rows reuse a code and
    // the other 9,800 get an "IMP-" code.
    auto existing = db.get_raw_data("SELECT producto_codigo FROM producto ORDER BY producto_id LIMIT 5000");
    // Stock runs from 0 to 39 and the categories from 0 to 24, so 25 category names are shared by
    // all the rows. With 5,000 codes found, row 5001 becomes "IMP-5001;Producto importado
    // 5001;1,25;2,50;1;Unidad;Categoría 1".
    for (size_t i = 0; i < 10000; ++i) {
        std::string code = i < existing.size() ? existing[i]["producto_codigo"].as_text() : "IMP-" + std::to_string(i);
        csv += code + ";Producto importado " + std::to_string(i) + ";1,25;2,50;" + std::to_string(i % 40) +
               ";Unidad;Categoría " + std::to_string(i % 25) + "\r\n";
    }
    QElapsedTimer t;
    t.start();
    CatalogueFile parsed = parse_catalogue_csv(csv);
    double parse_ms = t.nsecsElapsed() / 1e6;
    t.restart();
    // Only the rows that parsed well are written; the bad ones appear just as a count in the line
    // printed below.
    ImportOutcome out = db.import_products(parsed.rows);
    double import_ms = t.nsecsElapsed() / 1e6;
    std::printf("10,000-row import: parse %.1f ms (%zu good, %zu bad), write %.1f ms: %s\n", parse_ms,
                parsed.rows.size(), parsed.errors.size(), import_ms, out.message.c_str());
    t.restart();
    view->load_products();
    view->table()->viewport()->repaint();
    std::printf("reload of the table after the import: %.1f ms\n", t.nsecsElapsed() / 1e6);
    // The same file again: every row is as stored now.
    t.restart();
    ImportOutcome again = db.import_products(parsed.rows);
    std::printf("the same 10,000 rows imported again: %.1f ms: %s\n", t.nsecsElapsed() / 1e6, again.message.c_str());
    // Deleting the view also takes it off the window's list of children, so the window does not
    // delete it a second time.
    delete view;
    // Only the first import decides the exit code; the outcome of the second is just printed.
    return out.ok ? 0 : 1;
}

// `inventory_test --measure-import`: 10,000 new rows, then the same 10,000 as updates, into a
// fresh store of the engine VENDARA_UI_ENGINE names (SQLite, or the MariaDB test server).
inline int measure_import() {
    CatalogueFixture fx;
    std::string csv = "Código;Nombre;Precio Compra;Precio Venta;Stock;Unidad;Categoría\r\n";
    for (int i = 0; i < 10000; ++i)
        csv += "IMP-" + std::to_string(i) + ";Producto importado " + std::to_string(i) + ";1,25;2,50;" +
               std::to_string(i % 40) + ";Unidad;Categoría " + std::to_string(i % 25) + "\r\n";
    // Parsed once and outside the timer, so both rounds write the same rows and neither time
    // includes the parsing.
    CatalogueFile parsed = parse_catalogue_csv(csv);
    std::printf("engine: %s\n", fx.db.engine.c_str());
    // Both rounds run the same code. What differs is the store: the first finds none of the codes,
    // the second finds all 10,000.
    for (const char* what : {"10,000 new rows", "the same 10,000 rows again (updates)"}) {
        QElapsedTimer t;
        t.start();
        ImportOutcome out = fx.db.import_products(parsed.rows);
        std::printf("%-40s %8.1f ms  %s\n", what, t.nsecsElapsed() / 1e6, out.message.c_str());
    }
    // The outcome of an import shows only in the printed message, not in this result.
    return 0;
}

// A null widget prints FAILED instead of crashing, because the test of w comes before grab(). The
// folder has to exist already, as save() does not create it.
inline bool save_png(QWidget* w, const QString& dir, const QString& name) {
    QString p = dir + "/" + name;
    bool ok = w && w->grab().save(p, "PNG");
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(p));
    return ok;
}

// An empty mode leaves the theme as it is until the fixture exists and then means "Light". The
// result is 0 even when a picture could not be saved, so the printed lines are the place to look.
inline int take_screenshots(const QString& dir, const QString& mode) {
    QDir().mkpath(dir);
    if (!mode.isEmpty()) ui::Theme::set_appearance_mode(mode);
    ui::Theme::update_palette();
    CatalogueFixture fx;
    // Applied again now that the fixture is built, and once more after the shell is made, so that
    // the pictures have the mode asked for.
    ui::Theme::set_appearance_mode(mode.isEmpty() ? QString("Light") : mode);
    ui::Theme::update_palette();
    DatabaseManager& db = fx.db;
    db.update_config("setup_completado", 1);
    int64_t viveres = fx.category("Víveres", "Pasillo 1");
    int64_t bebidas = fx.category("Bebidas", "Nevera 2");
    int64_t charcuteria = fx.category("Charcutería", "Mostrador");
    int64_t limpieza = fx.category("Limpieza", "Pasillo 4");
    // No product uses this category, so its id is dropped; it shows how an empty one is listed.
    fx.category("Panadería", "Vitrina");
    // The rows below fill this by position. Cost, price and stock are all doubles, so swapping two
    // of them still compiles and only shows as a wrong margin or stock.
    struct P {
        const char* code;
        const char* name;
        double cost, price, stock;
        const char* unit;
        int64_t cat;
    };
    const P products[] = {
        {"7591001", "Harina PAN Blanca 1 kg", 1.05, 1.35, 48, "Unidad", viveres},
        {"7591002", "Arroz Primor Clásico 1 kg", 1.20, 1.60, 30, "Paquete", viveres},
        {"7591003", "Aceite Vatel 1 L", 3.10, 3.90, 12, "Botella", viveres},
        {"7591004", "Café Fama de América 500 g", 4.80, 6.25, 20, "Paquete", viveres},
        {"7591005", "Refresco Pepsi-Cola 2 L", 1.55, 2.10, 36, "Botella", bebidas},
        {"7591006", "Malta Polar 355 ml", 0.70, 0.95, 72, "Lata", bebidas},
        {"7591007", "Queso Llanero", 4.40, 5.80, 7.5, "Kilogramo", charcuteria},
        {"7591008", "Jamón de Pierna Plumrose", 7.20, 9.40, 4.25, "Kilogramo", charcuteria},
        {"7591009", "Carne Molida de Primera", 3.60, 4.70, 15, "Libra", charcuteria},
        {"7591010", "Azúcar Montalbán 1 kg", 1.10, 1.45, 25, "Unidad", viveres},
        {"7591011", "Pasta Capri Larga 1 kg", 1.25, 1.70, 40, "Paquete", viveres},
        {"7591012", "Agua Minalba 1.5 L", 0.55, 0.80, 60, "Botella", bebidas},
        {"7591013", "Detergente Ace 1 kg", 2.90, 3.80, 3, "Bolsa", limpieza},
        {"7591014", "Cloro Nevex 1 L", 0.95, 1.30, 18, "Botella", limpieza},
        {"7591015", "Jabón Las Llaves", 0.60, 0.85, 2, "Unidad", limpieza},
        {"7591016", "Mantequilla Mavesa 500 g", 2.70, 3.50, 14, "Unidad", viveres},
        {"7591017", "Leche en Polvo La Campiña 400 g", 4.10, 5.30, 9, "Bolsa", viveres},
        {"7591018", "Cerveza Zulia 222 ml", 0.65, 0.90, 96, "Botella", bebidas},
        {"7591019", "Sardinas Margarita 170 g", 0.80, 1.10, 4, "Lata", viveres},
        {"7591020", "Mortadela Plumrose", 2.30, 3.10, 6.8, "Kilogramo", charcuteria},
        {"7591021", "Papel Higiénico Rosal x4", 1.80, 2.40, 22, "Paquete", limpieza},
        {"7591022", "Huevos de Granja x30", 4.90, 6.20, 10, "Caja", viveres},
    };
    for (const auto& p : products) {
        // The last argument is the margin as a percentage of the sale price, not of the cost:
        // (1.35 - 1.05) / 1.35 * 100 gives 22.22. A price of 0 would divide by zero.
        Result r = db.add_product(p.code, p.name, p.cost, p.price, p.stock, p.unit, p.cat,
                                  round_to((p.price - p.cost) / p.price * 100, 2));
        if (!r.ok) qFatal("add_product: %s", r.message.c_str());
    }
    db.add_user("maria", "clave", "María", "Rodríguez", "maria@bodega.com", "vendedor");
    db.add_user("jose", "clave", "José", "Martínez", "jose@bodega.com", "admin");
    // Gives account 1 the login that the shell uses below, so it has to come before that call.
    db.update_user(1, "dueno@bodega.com", "", "Carlos", "Pérez", "dueno@bodega.com", "admin");

    QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->size() : QSize(1366, 768);
    // Goes into every file name, so runs at other sizes or modes do not overwrite each other: 1366
    // by 768 in light mode gives "1366x768-light".
    const QString tag = QString("%1x%2-%3").arg(size.width()).arg(size.height()).arg(ui::Theme::resolved_mode().toLower());

    auto shell = fx.env.make_shell();
    // The shell reads the mode from its settings ("System"); the pictures want the one asked for.
    ui::Theme::set_appearance_mode(mode.isEmpty() ? QString("Light") : mode);
    ui::Theme::update_palette();
    shell->resize(size);
    login(*shell, "dueno@bodega.com", "admin");
    settle();
    shell->show_inventory();
    settle();
    auto* win = shell->inv_window();
    // A maximised or full-screen window would not keep the size set next.
    win->showNormal();
    win->resize(size);
    win->move(0, 0);
    settle();
    QTest::qWait(100);
    save_png(win, dir, "inventory-" + tag + ".png");
    auto* inv = win->findChild<ui::InventoryModule*>();
    // Four of the 22 products belong to this category.
    inv->category_button("Charcutería")->click();
    settle();
    QTest::qWait(50);
    save_png(win, dir, "inventory-category-" + tag + ".png");
    // Back to all categories first, so that the empty table is due to the search text alone.
    inv->all_categories_button()->click();
    QTest::keyClicks(inv->search_entry(), "xyz");
    settle();
    QTest::qWait(50);
    save_png(win, dir, "inventory-empty-" + tag + ".png");
    // The search has to be empty again, or there would be no seventh row to select for the form.
    inv->search_entry()->clear();
    settle();
    inv->table()->selectRow(6);
    ui::ProductForm* form = inv->open_product_window(true);
    settle();
    QTest::qWait(50);
    save_png(form, dir, "product-form-" + tag + ".png");
    form->close();
    settle();

    // Mixes plain rows with awkward ones: no code, letters for a price, a negative stock, a
    // category the store lacks, "kg" and "Docena" as units, and code 7592002 twice.
    QByteArray csv =
        "Código;Nombre;Precio Compra;Precio Venta;Stock;Unidad;Categoría\r\n"
        "7592001;Galletas María Puig;0,90;1,25;40;Paquete;Víveres\r\n"
        "7592002;Chocolate Savoy 30 g;0,45;0,70;120;Unidad;Golosinas\r\n"
        ";Sin código;1;2;3;Unidad;Víveres\r\n"
        "7592004;Yogurt Migurt;abc;1,80;12;Unidad;Charcutería\r\n"
        "7592005;Pan Campesino;0,80;1,10;-5;Unidad;Panadería\r\n"
        "7592006;Queso Blanco;3,90;5,10;6,5;kg;Charcutería\r\n"
        "7592007;Salsa de Tomate Pampero;1,40;1,90;18;Docena;Víveres\r\n"
        "7592002;Chocolate repetido;1;1;1;Unidad;Golosinas\r\n"
        "7592009;Vinagre Mavesa;0,60;0,85;24;Botella;Víveres\r\n";
    // Thirty more rows make 39, with codes 7592010 to 7592039 that clash with none above. The
    // first arg() fills both %1 and the second fills %2, so the stock equals i.
    for (int i = 10; i < 40; ++i)
        csv += QString("75920%1;Producto de prueba %1;1,00;1,50;%2;Unidad;Víveres\r\n").arg(i).arg(i).toUtf8();
    // Queued before the import is opened, because the scripted file dialog takes its answer from
    // here.
    fx.boxes().file_answers = {fx.file("proveedor.csv", csv)};
    ui::ImportDialog* dlg = inv->import_catalogue();
    settle();
    QTest::qWait(50);
    save_png(dlg, dir, "import-preview-" + tag + ".png");
    dlg->close();
    win->close();
    settle();

    shell->show_categories();
    settle();
    QTest::qWait(50);
    save_png(shell.get(), dir, "categories-" + tag + ".png");
    shell->show_users();
    settle();
    QTest::qWait(50);
    save_png(shell.get(), dir, "users-" + tag + ".png");

    // Logs in again on the same shell, now as a seller, so that the last picture is the profile
    // and not the user list.
    login(*shell, "maria", "clave");
    settle();
    shell->show_user_profile();
    settle();
    QTest::qWait(50);
    save_png(shell.get(), dir, "profile-" + tag + ".png");
    return 0;
}

}  // namespace vendara::test
