// Controls inside the views follow the signed-in user's permissions, read from the store when
// the view opens: what a role may not do is greyed with the reason (or hidden), costs are not on
// screen without "costos.ver", and switching a permission on offers exactly that control.
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>
#include <map>

#include "database_manager.h"
#include "modules/inventory/inventory_module.h"
#include "modules/inventory/inventory_table_model.h"
#include "records/permission.h"
#include "support/permission_gate.h"
#include "ui/support/shell_env.h"
#include "ui/support/ui_engine.h"

using namespace vendara;
using namespace vendara::ui;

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

}  // namespace

class ViewPermissionsTest : public QObject {
    Q_OBJECT
private slots:
    void inventory_offers_each_control_to_whoever_may_use_it();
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

VENDARA_UI_TEST_MAIN(ViewPermissionsTest)
#include "view_permissions_test.moc"
