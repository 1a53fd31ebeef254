// The inventory table reads the catalogue a page at a time: it opens on the first page, the
// store's figures above it, and scrolling to the end brings the next pages, with the search and
// the category applied by the store, neither skipping nor repeating a product.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QtTest>
#include <set>

#include "catalogue_fixture.h"
#include "modules/inventory/inventory_module.h"
#include "modules/inventory/inventory_table_model.h"
#include "util/money.h"

using namespace vendara::ui;
using vendara::test::CatalogueFixture;
using vendara::test::settle;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

QStringList shown_names(InventoryModule& view) {
    QStringList out;
    for (int r = 0; r < view.proxy()->rowCount(); ++r) out << view.proxy()->product_at(r)->name;
    return out;
}

// Scrolls the table to its end until nothing more comes; how many times it had to.
int scroll_to_the_end(InventoryModule& view) {
    int scrolls = 0;
    for (int guard = 0; guard < 100 && view.proxy()->canFetchMore({}); ++guard) {
        view.table()->scrollToBottom();
        settle();
        ++scrolls;
    }
    return scrolls;
}

QStringList names_of(vendara::DatabaseManager& db, const std::string& sql) {
    QStringList out;
    for (const auto& r : db.get_raw_data(sql)) out << qs(r["producto_nombre"].as_text());
    return out;
}

}  // namespace

class InventoryPagesTest : public QObject {
    Q_OBJECT

    // 700 products: every other a "Harina", spread over three categories, two of them named
    // alike; some without stock.
    static void stock_the_catalogue(CatalogueFixture& fx) {
        int64_t viveres = fx.category("Víveres");
        int64_t bebidas = fx.category("Bebidas");
        int64_t bebidas2 = fx.category("Bebidas");
        const int64_t cats[] = {viveres, bebidas, bebidas2};
        std::string sql = "INSERT INTO producto (producto_codigo, producto_nombre, categoria_id, producto_precio_compra, "
                          "producto_precio_venta_1, producto_stock_total) VALUES ";
        vendara::Params params;
        for (int i = 1; i <= 700; ++i) {
            sql += i > 1 ? ", (%s, %s, %s, %s, %s, %s)" : "(%s, %s, %s, %s, %s, %s)";
            char name[64];
            std::snprintf(name, sizeof name, "%s %04d", i % 2 == 0 ? "Harina Pan" : "Producto Ñame", i);
            params.push_back("C-" + std::to_string(i));
            params.push_back(std::string(name));
            params.push_back(cats[i % 3]);
            params.push_back(1.25);
            params.push_back(2.0);
            params.push_back(static_cast<double>(i % 10 == 0 ? 0 : i % 40));
        }
        auto conn = fx.db.get_connection();
        conn.execute(sql, params);
        conn.commit();
    }

private slots:
    void the_table_opens_on_one_page_and_scrolling_brings_the_rest() {
        CatalogueFixture fx;
        stock_the_catalogue(fx);
        InventoryModule view(nullptr, fx.db);
        view.resize(1366, 768);
        view.show();
        settle();
        QCOMPARE(view.model()->rowCount(), InventoryTableModel::PAGE_ROWS);
        QVERIFY(view.proxy()->canFetchMore({}));
        // The figures come from the store, for the whole catalogue and not the page.
        auto k = fx.db.get_inventory_kpis();
        QCOMPARE(view.kpi_value(0)->text(), QString("700"));
        QCOMPARE(view.kpi_value(1)->text(), qs(vendara::format_currency(k.inventory_value)));
        QCOMPARE(view.kpi_value(2)->text(), QString::number(k.low_stock_count));

        // While the table is scrolled, another terminal adds products behind what is shown.
        view.table()->scrollToBottom();
        settle();
        QCOMPARE(view.model()->rowCount(), 2 * InventoryTableModel::PAGE_ROWS);
        fx.product("Z-1", "Zanahoria", 1, 2, 5);
        QVERIFY(scroll_to_the_end(view) >= 1);
        QStringList all = shown_names(view);
        QCOMPARE(all.size(), 701);
        QCOMPARE(int(std::set<QString>(all.begin(), all.end()).size()), 701);  // none twice
        QCOMPARE(all, names_of(fx.db, "SELECT producto_nombre FROM producto ORDER BY producto_nombre, producto_id"));
        QVERIFY(!view.proxy()->canFetchMore({}));

        // A search is the store's: its first page, then its other pages by scrolling.
        QTest::keyClicks(view.search_entry(), "HARINA");
        settle();
        QCOMPARE(view.model()->rowCount(), InventoryTableModel::PAGE_ROWS);
        scroll_to_the_end(view);
        QCOMPARE(shown_names(view),
                 names_of(fx.db, "SELECT producto_nombre FROM producto WHERE producto_nombre LIKE 'Harina%' "
                                 "ORDER BY producto_nombre, producto_id"));
        QCOMPARE(view.model()->rowCount(), 350);

        // Accents aside, by code too, with the category: both categories named "Bebidas".
        view.search_entry()->clear();
        QTest::keyClicks(view.search_entry(), "name");
        view.category_button("Bebidas")->click();
        settle();
        scroll_to_the_end(view);
        QCOMPARE(shown_names(view),
                 names_of(fx.db, "SELECT p.producto_nombre FROM producto p JOIN categoria c ON c.categoria_id = "
                                 "p.categoria_id WHERE c.categoria_nombre = 'Bebidas' AND p.producto_nombre LIKE "
                                 "'Producto%' ORDER BY p.producto_nombre, p.producto_id"));
        QVERIFY(view.model()->rowCount() > InventoryTableModel::PAGE_ROWS);
        view.search_entry()->clear();
        QTest::keyClicks(view.search_entry(), "c-53");
        settle();
        QCOMPARE(shown_names(view),
                 names_of(fx.db, "SELECT p.producto_nombre FROM producto p JOIN categoria c ON c.categoria_id = "
                                 "p.categoria_id WHERE c.categoria_nombre = 'Bebidas' AND p.producto_codigo LIKE "
                                 "'C-53%' ORDER BY p.producto_nombre, p.producto_id"));
        QCOMPARE(view.model()->rowCount(), 8);
        QVERIFY(!view.proxy()->canFetchMore({}));
    }

    // A saved product shows at once: the table reads its first page again.
    void a_change_reads_the_first_page_again() {
        CatalogueFixture fx;
        stock_the_catalogue(fx);
        InventoryModule view(nullptr, fx.db);
        view.resize(1366, 768);
        view.show();
        settle();
        scroll_to_the_end(view);
        QCOMPARE(view.model()->rowCount(), 700);
        QVERIFY(fx.db.add_product("A-1", "Aceite Diana", 1, 2, 3, "Unidad", std::nullopt).ok);
        view.load_products();
        QCOMPARE(view.model()->rowCount(), InventoryTableModel::PAGE_ROWS);
        QCOMPARE(view.proxy()->product_at(0)->name, QString("Aceite Diana"));
        QCOMPARE(view.kpi_value(0)->text(), QString("701"));
    }
};

int main(int argc, char** argv) {
    vendara::test::prepare_ui_test_environment();
    QApplication app(argc, argv);
    vendara::test::prepare_ui_application();
    InventoryPagesTest tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "inventory_pages_test.moc"
