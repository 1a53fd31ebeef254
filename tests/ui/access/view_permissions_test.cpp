// Controls inside the views follow the signed-in user's permissions, read from the store when
// the view opens: what a role may not do is greyed with the reason (or hidden), costs are not on
// screen nor in an export without "costos.ver" (the inventory, the product window, the kardex,
// the stock count, the low-stock list), and switching a permission on offers exactly that control.
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>
#include <QPointer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "database_manager.h"
#include "modules/inventory/count_window.h"
#include "modules/inventory/inventory_module.h"
#include "modules/inventory/inventory_table_model.h"
#include "modules/inventory/kardex_dialog.h"
#include "modules/inventory/low_stock_window.h"
#include "modules/inventory/product_form.h"
#include "modules/inventory/stock_table_model.h"
#include "records/permission.h"
#include "support/permission_gate.h"
#include "ui/support/shell_env.h"
#include "ui/support/ui_engine.h"

using namespace vendara;
using namespace vendara::ui;
namespace fs = std::filesystem;

namespace {

// What a user meets in the inventory: each control enabled or not, its tooltip, the menu's actions.
struct InventoryState {
    std::map<QString, bool> enabled;
    std::map<QString, QString> tips;
    bool delete_hidden = false;
    bool cost_hidden = false;
};

InventoryState inventory_as_seen(DatabaseManager& db) {
    InventoryModule view(nullptr, db);
    InventoryState s;
    for (auto [name, b] : {std::pair<QString, QPushButton*>{"Importar", view.import_button()},
                           {"Exportar", view.export_button()},
                           {"Nuevo Producto", view.new_button()},
                           {"Nueva categoría", view.add_category_button()}}) {
        s.enabled[name] = b->isEnabled();
        s.tips[name] = b->toolTip();
    }
    s.delete_hidden = view.delete_button()->isHidden();
    s.cost_hidden = view.table()->isColumnHidden(InventoryTableModel::PCompra);
    auto* stock = view.findChild<QPushButton*>("stockMenuButton");
    if (stock && stock->menu())
        for (QAction* a : stock->menu()->actions()) {
            s.enabled[a->text()] = a->isEnabled();
            s.tips[a->text()] = a->toolTip();
        }
    return s;
}

std::string file_text(const std::filesystem::path& f) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The sheet and its strings of an .xlsx, as text.
std::string xlsx_text(const std::filesystem::path& f) {
    std::string out;
    for (const char* member : {"xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"}) {
        const std::string cmd = "unzip -p '" + f.string() + "' " + member + " 2>/dev/null";
        if (FILE* p = popen(cmd.c_str(), "r")) {
            char buf[4096];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
            pclose(p);
        }
    }
    return out;
}

// The texts a person sees in a window: its labels on screen and its table's headings.
QStringList visible_labels(QWidget* w) {
    QStringList out;
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->isVisibleTo(w) && !l->text().isEmpty()) out << l->text();
    return out;
}

// A picture for a person to look at, when VENDARA_SHOTS names a folder.
void shot(QWidget* w, const QString& name) {
    const QByteArray dir = qgetenv("VENDARA_SHOTS");
    if (dir.isEmpty() || !w) return;
    QDir().mkpath(QString::fromUtf8(dir));
    w->grab().save(QString::fromUtf8(dir) + "/" + name + ".png", "PNG");
}

QStringList headings(QTableView* t) {
    QStringList out;
    for (int c = 0; c < t->model()->columnCount(); ++c)
        if (!t->isColumnHidden(c)) out << t->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return out;
}

}  // namespace

class ViewPermissionsTest : public QObject {
    Q_OBJECT
private slots:
    void inventory_offers_each_control_to_whoever_may_use_it();
    void costs_stay_out_of_the_stock_windows_without_costos_ver();
};

void ViewPermissionsTest::inventory_offers_each_control_to_whoever_may_use_it() {
    vendara::test::BenchEngine engine;
    vendara::test::ShellEnv env(engine.settings);
    auto ctx = env.start_context();
    DatabaseManager& db = *ctx->db;
    QVERIFY(db.add_user("vera", "clave-vera", "Vera", "", "", "vendedor").ok);
    QVERIFY(db.add_product("H-1", "Harina", 1.5, 2.5, 40, "Unidad").ok);
    const int64_t vera = db.get_raw_data("SELECT usuario_id FROM usuario WHERE usuario_usuario = 'vera'").at(0)[0].as_int();
    const int64_t seller_role = db.get_raw_data("SELECT rol_id FROM usuario WHERE usuario_id = %s", {vera}).at(0)[0].as_int();
    // The shop lets sellers adjust stock (the menu's entry is reachable), nothing else of the back office.
    QVERIFY(db.set_role_permission(seller_role, perm::stock_ajustar, true).ok);

    const QString no_catalogue = "No tiene permiso para importar y exportar el catálogo.";
    const QString no_products = "No tiene permiso para crear, editar y eliminar productos y categorías.";
    const QString no_count = gate_reason(perm::inventario_contar);

    // The administrator: everything offered, costs in view.
    db.set_session_user(1);
    InventoryState admin = inventory_as_seen(db);
    for (const char* c : {"Importar", "Exportar", "Nuevo Producto", "Nueva categoría", "Ajustar stock…",
                          "Toma de inventario…", "Kardex del producto…"})
        QVERIFY2(admin.enabled[c], c);
    QVERIFY(!admin.delete_hidden);
    QVERIFY(!admin.cost_hidden);

    // The seller: only the stock adjustment; every other control greyed with its reason.
    db.set_session_user(vera);
    InventoryState seller = inventory_as_seen(db);
    struct Case {
        const char* control;
        bool enabled;
        QString tip;
    } cases[] = {{"Importar", false, no_catalogue},          {"Exportar", false, no_catalogue},
                 {"Nuevo Producto", false, no_products},     {"Nueva categoría", false, no_products},
                 {"Ajustar stock…", true, QString()},        {"Toma de inventario…", false, no_count},
                 {"Kardex del producto…", true, QString()}};
    for (const Case& c : cases) {
        QVERIFY2(seller.enabled.count(c.control), c.control);
        QCOMPARE(seller.enabled[c.control], c.enabled);
        if (!c.enabled) QCOMPARE(seller.tips[c.control], c.tip);
    }
    QVERIFY(seller.delete_hidden);
    QVERIFY(seller.cost_hidden);
    QCOMPARE(no_count, QString("No tiene permiso para hacer conteos de inventario."));

    // Costs switched on for sellers: the column is back, the rest as it was.
    QVERIFY(!db.set_role_permission(seller_role, perm::costos_ver, true).ok);  // not by a seller
    db.set_session_user(1);
    QVERIFY(db.set_role_permission(seller_role, perm::costos_ver, true).ok);
    QVERIFY(db.set_role_permission(seller_role, perm::catalogo_importar_exportar, true).ok);
    db.set_session_user(vera);
    InventoryState after = inventory_as_seen(db);
    QVERIFY(!after.cost_hidden);
    QVERIFY(after.enabled["Importar"] && after.enabled["Exportar"]);
    QVERIFY(!after.enabled["Nuevo Producto"]);
    QVERIFY(after.delete_hidden);
}

void ViewPermissionsTest::costs_stay_out_of_the_stock_windows_without_costos_ver() {
    vendara::test::BenchEngine engine;
    vendara::test::ShellEnv env(engine.settings);
    auto ctx = env.start_context();
    DatabaseManager& db = *ctx->db;
    QVERIFY(db.add_user("vera", "clave-vera", "Vera", "", "", "vendedor").ok);
    // Harina above its minimum, Azúcar below the default one (5): on the low-stock list.
    QVERIFY(db.add_product("H-1", "Harina", 1.37, 2.5, 40, "Unidad").ok);
    QVERIFY(db.add_product("A-1", "Azúcar", 0.83, 1.2, 2, "Unidad").ok);
    const int64_t harina = db.get_raw_data("SELECT producto_id FROM producto WHERE producto_codigo = 'H-1'").at(0)[0].as_int();
    const int64_t vera = db.get_raw_data("SELECT usuario_id FROM usuario WHERE usuario_usuario = 'vera'").at(0)[0].as_int();
    const int64_t seller_role = db.get_raw_data("SELECT rol_id FROM usuario WHERE usuario_id = %s", {vera}).at(0)[0].as_int();
    // This shop lets sellers keep the product list and the stock, not see what things cost.
    QVERIFY(db.set_role_permission(seller_role, perm::productos_editar, true).ok);
    QVERIFY(db.set_role_permission(seller_role, perm::stock_ajustar, true).ok);

    const double margin =
        db.get_raw_data("SELECT producto_margen_utilidad FROM producto WHERE producto_id = %s", {harina}).at(0)[0].as_double();
    struct Case {
        const char* who;
        int64_t user;
        bool costs;
    } cases[] = {{"administrator", 1, true}, {"seller", vera, false}};
    for (const Case& c : cases) {
        db.set_session_user(c.user);
        const std::string who = c.who;
        const fs::path dir = env.root() / ("exports_" + who);
        fs::create_directories(dir);

        // The product window: cost, margin and markup only with costos.ver; the list exported
        // as shown has no cost column either.
        {
            InventoryModule view(nullptr, db);
            const fs::path list = dir / "inventario.csv";
            env.dialogs->file_answers.push_back(QString::fromStdString(list.string()));
            QCOMPARE(view.export_shown_list(), QString::fromStdString(list.string()));
            const std::string list_body = file_text(list);
            QVERIFY2(list_body.find("P. Venta") != std::string::npos, list_body.c_str());
            QCOMPARE(list_body.find("P. Compra") != std::string::npos, c.costs);
            QCOMPARE(list_body.find("1.37") != std::string::npos || list_body.find("1,37") != std::string::npos, c.costs);
            QAbstractItemModel* m = view.table()->model();
            for (int r = 0; r < m->rowCount(); ++r)
                for (int col = 0; col < m->columnCount(); ++col)
                    if (m->index(r, col).data().toString().startsWith("Harina")) view.table()->selectRow(r);
            QPointer<ProductForm> form = view.open_product_window(true);
            QVERIFY2(form, c.who);
            QCOMPARE(form->costs_visible(), c.costs);
            const QStringList labels = visible_labels(form);
            QCOMPARE(labels.contains("Precio Compra ($)"), c.costs);
            QCOMPARE(labels.contains("Margen sobre precio (%)"), c.costs);
            QCOMPARE(!labels.filter("Recargo sobre costo").isEmpty(), c.costs);
            QCOMPARE(labels.contains("Precio Venta Sugerido ($)"), c.costs);
            QCOMPARE(labels.contains("Precio Venta ($)"), !c.costs);
            QCOMPARE(form->cost_entry()->isVisibleTo(form), c.costs);
            QCOMPARE(form->margin_entry()->isVisibleTo(form), c.costs);
            QVERIFY(form->price_entry()->isVisibleTo(form));
            shot(form, QString("ficha_producto_") + c.who);
            // Saved by someone who cannot see them, the cost and the margin stay as they were.
            const QString name = QString::fromStdString("Harina " + who);
            form->name_entry()->setText(name);
            QVERIFY2(form->save(), qPrintable(env.dialogs->calls.empty() ? QString() : env.dialogs->last()->text));
            const Row stored = db.get_raw_data("SELECT producto_nombre, producto_precio_compra, producto_precio_venta_1, "
                                               "producto_margen_utilidad FROM producto WHERE producto_id = %s",
                                               {harina})
                                   .at(0);
            QCOMPARE(QString::fromStdString(stored["producto_nombre"].as_text()), name);
            QCOMPARE(stored["producto_precio_compra"].as_double(), 1.37);
            QCOMPARE(stored["producto_precio_venta_1"].as_double(), 2.5);
            QCOMPARE(stored["producto_margen_utilidad"].as_double(), margin);
        }

        // The kardex: no cost column on screen, none in either export.
        {
            KardexDialog k(nullptr, db, harina, "Harina");
            QVERIFY2(k.model()->rowCount() >= 1, c.who);
            QCOMPARE(headings(k.table()).contains("Costo"), c.costs);
            shot(&k, QString("kardex_") + c.who);
            QCOMPARE(k.model()->index(0, 4).data().toString().contains("1.37"), c.costs);
            const fs::path csv = dir / "kardex.csv", xlsx = dir / "kardex.xlsx";
            QVERIFY(k.export_to(QString::fromStdString(csv.string()), false));
            QVERIFY(k.export_to(QString::fromStdString(xlsx.string()), true));
            const std::string csv_body = file_text(csv), xlsx_body = xlsx_text(xlsx);
            QVERIFY2(csv_body.find("Referencia") != std::string::npos, csv_body.c_str());
            QCOMPARE(csv_body.find("Costo unitario") != std::string::npos, c.costs);
            QCOMPARE(csv_body.find("1,37") != std::string::npos, c.costs);
            QVERIFY2(xlsx_body.find("Referencia") != std::string::npos, c.who);
            QCOMPARE(xlsx_body.find("Costo unitario") != std::string::npos, c.costs);
            QCOMPARE(xlsx_body.find("<v>1.37</v>") != std::string::npos, c.costs);
        }

        // A stock count: the value of a difference is at cost.
        {
            CountWindow w(nullptr, db, {harina});
            QCOMPARE(w.model()->rowCount(), 1);
            QVERIFY(w.set_counted(0, "38"));
            QCOMPARE(w.model()->rows()[0][4], QString("-2"));
            QCOMPARE(headings(w.table()).contains("Valor"), c.costs);
            QCOMPARE(w.model()->rows()[0].join(" ").contains("2.74"), c.costs);
            QCOMPARE(w.summary()->text().contains("Valor de las diferencias"), c.costs);
            QVERIFY(w.summary()->text().contains("1 con diferencia"));
        }

        // The low-stock list and its purchase list.
        {
            LowStockWindow w(nullptr, db);
            QCOMPARE(w.model()->rowCount(), 1);
            QCOMPARE(w.model()->rows()[0][1], QString("Azúcar"));
            QCOMPARE(headings(w.table()).contains("Costo"), c.costs);
            QCOMPARE(w.model()->rows()[0].join(" ").contains("0.83"), c.costs);
            const fs::path csv = dir / "compra.csv";
            QVERIFY(w.export_to(QString::fromStdString(csv.string())));
            const std::string body = file_text(csv);
            QVERIFY2(body.find("Cantidad a comprar") != std::string::npos, body.c_str());
            QCOMPARE(body.find("Costo ($)") != std::string::npos, c.costs);
            QCOMPARE(body.find("Total ($)") != std::string::npos, c.costs);
            QCOMPARE(body.find("0,83") != std::string::npos, c.costs);
        }
    }
}

VENDARA_UI_TEST_MAIN(ViewPermissionsTest)
#include "view_permissions_test.moc"
