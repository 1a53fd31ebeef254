// Who may do what, checked in the core: every guarded operation as a seller (refused, nothing
// written, an audit row), as an administrator (done), and as a seller under a supervisor's
// approval (done once, the row naming both); the switches per role, read at each call by every
// facade; the audit row in the transaction of its action.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "db/commit_hook.h"
#include "db/transaction.h"
#include "support/facade_test.h"
#include "support/fixed_clock.h"

namespace vendara::test {
namespace {

namespace fs = std::filesystem;

// Runs facade calls under different identities and checks three things after each: the Result, the
// stored data and the rows in auditoria. SetUp() works with no one logged in, which lets it create
// users and data freely; each test then picks who is acting with set_session_user(), login() or
// sign_in(). Role 1 is the administrator's and role 2 the seller's wherever a test passes a role
// number. The tests share seeded values such as a stock of 40, a cost of 1.5 and a price of 2.5,
// and many expected texts are derived from them.
class PermissionsTest : public FacadeTest {
protected:
    void SetUp() override {
        FacadeTest::SetUp();
        // Leaves early when the base SetUp() skipped or failed, because its return does not stop
        // this function.
        if (IsSkipped() || HasFatalFailure()) return;
        // Made by the program itself (no one logged in): a seller and a second administrator,
        // who approves and acts as the administrator, so the seeded one's password may change.
        ASSERT_TRUE(db->add_user("vera", "clave-vera", "Vera", "", "", "vendedor").ok);
        ASSERT_TRUE(db->add_user("jefa", "clave-jefa", "Juana", "", "", "admin").ok);
        ASSERT_TRUE(db->add_user("otro", "clave-otro", "Otro", "", "", "vendedor").ok);
        // The ids are looked up by login name once the users exist; the tests need them for
        // set_session_user() and to check who is named in the audit rows.
        seller = id_of("vera");
        other = id_of("otro");
        boss = id_of("jefa");
        pid = exec("INSERT INTO producto (producto_codigo, producto_nombre, producto_precio_compra, "
                   "producto_precio_venta_1, producto_stock_total) VALUES ('H-1', 'Harina', 1.5, 2.5, 40)");
        // The credit limit starts at 0, so the guarded credit case, which sets 100 + n, makes a
        // visible change.
        cid = exec("INSERT INTO cliente (cliente_nombre, cliente_numero_documento, cliente_limite_credito, "
                   "cliente_dias_credito, cliente_estado) VALUES ('Rosa', 'V-1', 0, 30, 'Activo')");
        movil = scalar("SELECT metodo_pago_id FROM metodo_pago WHERE metodo_pago_nombre = 'Pago Móvil'").as_int();
        // One sale per run of the "void" case, which takes sales[n - 1]: a sale already voided
        // could not show a second change.
        for (int i = 1; i <= 3; ++i)
            sales.push_back(exec("INSERT INTO venta (venta_codigo, venta_fecha, venta_hora, venta_total, "
                                 "venta_pagado, venta_cambio, venta_tipo, usuario_id, cliente_id, venta_estado) "
                                 "VALUES (%s, '2026-03-01', '10:00:00', 2.5, 2.5, 0, 'Contado', 1, %s, 'completada')",
                                 {"V-" + std::to_string(i), cid}));
    }
    int64_t id_of(const std::string& login) {
        return scalar("SELECT usuario_id FROM usuario WHERE usuario_usuario = %s", {login}).as_int();
    }
    // The trail grows through a test and several operations share one permission, so callers
    // compare this count before and after instead of expecting a fixed number.
    int64_t audit_rows(const std::string& accion, const std::string& resultado) {
        return scalar("SELECT COUNT(*) FROM auditoria WHERE accion = %s AND resultado = %s", {accion, resultado})
            .as_int();
    }
    // The highest auditoria_id is the newest row. at(0) throws when the action has no row, so a
    // missing audit entry stops the test instead of passing as an empty row.
    Row last_audit(const std::string& accion) {
        return db->get_raw_data("SELECT usuario_id, aprobador_id, resultado, antes, despues, motivo, terminal FROM "
                                "auditoria WHERE accion = %s ORDER BY auditoria_id DESC LIMIT 1",
                                {accion})
            .at(0);
    }

    int64_t seller = 0, other = 0, boss = 0, pid = 0, cid = 0, movil = 0;
    std::vector<int64_t> sales;
};

// One guarded operation: `run(n)` makes a change of its own for each n (1: the seller, 2: the
// administrator, 3: the seller under approval); `state()` reads what it changes.
struct Guarded {
    const char* name;
    const char* permiso;
    // Each n must leave a different state, or the "changed" checks could not tell a write from no
    // write. The permission case, for instance, turns costos.ver on for n = 2 and off for n = 3.
    std::function<Result(DatabaseManager&, int)> run;
    // Returned as plain text so that one pair of comparisons serves counts, names, prices and
    // files alike.
    std::function<std::string()> state;
};

TEST_P(PermissionsTest, EachGuardedOperationAsSellerAdministratorAndApprovedSeller) {
    const fs::path out = data_dir->path();
    // Joins every column of every row with "|" into one string, so a change in any selected value
    // makes the state differ.
    auto text = [this](const std::string& sql, const Params& p = {}) {
        auto rows = db->get_raw_data(sql, p);
        std::string s;
        for (const Row& r : rows)
            for (size_t i = 0; i < r.size(); ++i) s += r[i].as_text() + "|";
        return s;
    };
    // A template for the import case, which copies it and fills in the code for each run.
    CatalogueRow imported;
    imported.line = 2;
    imported.name = "Arroz";
    imported.purchase_price = 1;
    imported.selling_price = 2;
    imported.stock = 5;
    // The order of the entries matters. They run on one database, and some build on what earlier
    // ones left behind: "product deleted" removes the products made by "new product", and "product
    // edited" starts from the price set by "selling price".
    const std::vector<Guarded> table = {
        {"rate", perm::tasa_cambiar, [](DatabaseManager& d, int n) { return d.update_tasa_dolar(300 + n); },
         [=] { return text("SELECT MAX(id), COUNT(*) FROM tasa_dia"); }},
        {"configuration", perm::config_cambiar,
         [](DatabaseManager& d, int n) { return d.update_config("empresa_nombre", "Bodega " + std::to_string(n)); },
         [=] { return text("SELECT empresa_nombre FROM empresa_config"); }},
        {"administrator's password", perm::usuarios_gestionar,
         [](DatabaseManager& d, int n) { return d.update_config("admin_password", "Clave-" + std::to_string(n)); },
         [=] { return text("SELECT usuario_clave FROM usuario WHERE usuario_id = 1"); }},
        {"new payment method", perm::config_cambiar,
         [](DatabaseManager& d, int n) { return d.add_metodo_pago("Zelle " + std::to_string(n), 1); },
         [=] { return text("SELECT COUNT(*) FROM metodo_pago"); }},
        {"payment method changed", perm::config_cambiar,
         [=](DatabaseManager& d, int n) {
             // Renames the method but keeps its id, so the state query still finds the row.
             return d.update_metodo_pago(movil, "Pago Móvil " + std::to_string(n), 1, "Activo");
         },
         [=] { return text("SELECT metodo_pago_nombre FROM metodo_pago WHERE metodo_pago_id = %s", {movil}); }},
        {"new user", perm::usuarios_gestionar,
         [](DatabaseManager& d, int n) {
             return d.add_user("nuevo" + std::to_string(n), "pw", "Nuevo", "", "", "admin");
         },
         [=] { return text("SELECT COUNT(*) FROM usuario"); }},
        {"another seller promoted", perm::usuarios_gestionar,
         [=](DatabaseManager& d, int n) {
             // Run 2 promotes the user and run 3 makes him a seller again, so the role changes in
             // both and the case ends with the role he started with.
             return d.update_user(other, "otro", "", "Otro " + std::to_string(n), "", "", n == 3 ? "vendedor" : "admin");
         },
         [=] { return text("SELECT usuario_nombre, rol_id FROM usuario WHERE usuario_id = %s", {other}); }},

        {"new product", perm::productos_editar,
         [](DatabaseManager& d, int n) {
             // The codes matter beyond this entry: N-2 and N-3 are the products that the deletion
             // case looks up later. N-1 is refused and does not come to exist.
             return d.add_product("N-" + std::to_string(n), "Nuevo", 1, 2, 3, "Unidad");
         },
         [=] { return text("SELECT COUNT(*) FROM producto"); }},
        {"new category", perm::productos_editar,
         [](DatabaseManager& d, int n) { return d.add_category("Cat " + std::to_string(n), ""); },
         [=] { return text("SELECT COUNT(*) FROM categoria"); }},
        {"selling price", perm::precios_cambiar,
         [=](DatabaseManager& d, int n) { return d.update_selling_price(pid, 2.5 + n); },
         [=] { return text("SELECT producto_precio_venta_1 FROM producto WHERE producto_id = %s", {pid}); }},
        {"product edited", perm::productos_editar,
         [=](DatabaseManager& d, int n) {
             // "Selling price" left 2.5 + 3 = 5.5, so the administrator's run 2 also puts the
             // price back to 2.5. By run 3 price and stock match what is stored, and an approval
             // for productos_editar alone is enough.
             return d.update_product(pid, "H-1", "Harina " + std::to_string(n), 1.5, 2.5, 40, "Unidad");
         },
         [=] { return text("SELECT producto_nombre FROM producto WHERE producto_id = %s", {pid}); }},
        {"product deleted", perm::productos_editar,
         [=](DatabaseManager& d, int n) {
             // Runs 2 and 3 delete N-2 and N-3, leaving the fixture's product for the stock cases
             // that follow. For run 1 there is no N-1, so the lookup is empty and the refused
             // attempt aims at pid, which still exists.
             return d.delete_product(
                 d.get_raw_data("SELECT producto_id FROM producto WHERE producto_codigo = %s", {"N-" + std::to_string(n)})
                     .empty()
                     ? pid
                     : d.get_raw_data("SELECT producto_id FROM producto WHERE producto_codigo = %s",
                                      {"N-" + std::to_string(n)})[0][0]
                           .as_int());
         },
         [=] { return text("SELECT COUNT(*) FROM producto"); }},
        {"stock adjustment", perm::stock_ajustar,
         [=](DatabaseManager& d, int n) { return d.adjust_stock(pid, n, "Conteo"); },
         [=] { return text("SELECT producto_stock_total FROM producto WHERE producto_id = %s", {pid}); }},
        {"stock set", perm::stock_ajustar,
         [=](DatabaseManager& d, int n) { return d.update_product_stock_only(pid, 60 + n); },
         [=] { return text("SELECT producto_stock_total FROM producto WHERE producto_id = %s", {pid}); }},
        {"catalogue import", perm::catalogo_importar_exportar,
         [=](DatabaseManager& d, int n) {
             // The code is what sets the runs apart: IMP-2 and IMP-3 are two new products, so the
             // product count rises each time.
             CatalogueRow r = imported;
             r.code = "IMP-" + std::to_string(n);
             ImportOutcome o = d.import_products({r});
             // The table expects a Result, so the import's outcome is narrowed to its flag and
             // message.
             return Result{o.ok, o.message};
         },
         [=] { return text("SELECT COUNT(*) FROM producto"); }},
        {"client's credit", perm::clientes_credito,
         [=](DatabaseManager& d, int n) { return d.update_client(cid, "Rosa", "V-1", "", 100 + n, 30, "Activo"); },
         [=] { return text("SELECT cliente_limite_credito FROM cliente WHERE cliente_id = %s", {cid}); }},
        {"void", perm::ventas_anular,
         [=](DatabaseManager& d, int n) { return d.anular_venta(sales[n - 1], "Error de cobro"); },
         [=] { return text("SELECT COUNT(*) FROM venta WHERE venta_estado = 'anulada'"); }},
        {"permission switched", perm::usuarios_gestionar,
         [](DatabaseManager& d, int n) { return d.set_role_permission(2, perm::costos_ver, n == 2); },
         [=] { return text("SELECT permitido FROM rol_permiso WHERE rol_id = 2 AND permiso = 'costos.ver'"); }},
        {"products export", perm::datos_mantenimiento,
         [=](DatabaseManager& d, int n) { return d.export_products_csv(out / ("p" + std::to_string(n) + ".csv")); },
         [=] {
             // One digit per run, telling whether its file exists: "000" after the refusal, "010"
             // after the administrator's export and "011" after the approved one. A refused export
             // that still created a file would show up here.
             std::string s;
             for (int n = 1; n <= 3; ++n) s += fs::exists(out / ("p" + std::to_string(n) + ".csv")) ? "1" : "0";
             return s;
         }},
        {"users export", perm::datos_mantenimiento,
         [=](DatabaseManager& d, int n) { return d.export_users_csv(out / ("u" + std::to_string(n) + ".csv")); },
         [=] {
             // The "u" prefix keeps these files apart from the products export, which writes to
             // the same directory.
             std::string s;
             for (int n = 1; n <= 3; ++n) s += fs::exists(out / ("u" + std::to_string(n) + ".csv")) ? "1" : "0";
             return s;
         }},
        {"catalogue export", perm::catalogo_importar_exportar,
         [=](DatabaseManager& d, int n) {
             // This export returns a value along with its outcome; the table needs only the flag
             // and the message.
             ResultOf<int64_t> r = d.export_catalogue_csv(out / ("c" + std::to_string(n) + ".csv"));
             return Result{r.ok, r.message};
         },
         [=] {
             std::string s;
             for (int n = 1; n <= 3; ++n) s += fs::exists(out / ("c" + std::to_string(n) + ".csv")) ? "1" : "0";
             return s;
         }},
    };
    for (const Guarded& c : table) {
        SCOPED_TRACE(c.name);
        // 1. The seller: refused in clear words, nothing written, the refusal on the trail.
        db->set_session_user(seller);
        // Taken before the refused attempt and used again in step 2: since the refusal may change
        // nothing, it is still the state the administrator starts from.
        std::string before = c.state();
        int64_t refused = audit_rows(c.permiso, AUDIT_REFUSED);
        Result r = c.run(*db, 1);
        EXPECT_FALSE(r.ok);
        // The text is built from the permission key, so this also shows that the refusal came from
        // the expected permission and not from another check inside the operation.
        EXPECT_EQ(r.message, permission_refusal(c.permiso));
        EXPECT_EQ(c.state(), before);
        EXPECT_EQ(audit_rows(c.permiso, AUDIT_REFUSED), refused + 1);
        Row row = last_audit(c.permiso);
        EXPECT_EQ(row["usuario_id"].as_int(), seller);
        EXPECT_EQ(row["resultado"].as_text(), AUDIT_REFUSED);

        // 2. An administrator: done, and (for what changes the store) recorded as done.
        db->set_session_user(boss);
        int64_t done = audit_rows(c.permiso, AUDIT_DONE);
        r = c.run(*db, 2);
        EXPECT_TRUE(r.ok) << r.message;
        EXPECT_NE(c.state(), before);
        // Exactly one more row under this permission. An operation that takes several permissions
        // may write others under their own keys, which this count does not see.
        EXPECT_EQ(audit_rows(c.permiso, AUDIT_DONE), done + 1);
        EXPECT_EQ(last_audit(c.permiso)["usuario_id"].as_int(), boss);

        // 3. The seller again, with the administrator's approval on the spot: done once.
        db->set_session_user(seller);
        // Read again because step 2 changed the data.
        before = c.state();
        // The approver proves who she is without taking over the session: the audit row below
        // still has the seller as its user, and the administrator goes in aprobador_id.
        Result approval = db->approve_once("jefa", "clave-jefa", c.permiso);
        ASSERT_TRUE(approval.ok) << approval.message;
        EXPECT_EQ(approval.message, "Aprobado por Juana");
        r = c.run(*db, 3);
        EXPECT_TRUE(r.ok) << r.message;
        EXPECT_NE(c.state(), before);
        row = last_audit(c.permiso);
        EXPECT_EQ(row["usuario_id"].as_int(), seller);
        EXPECT_EQ(row["aprobador_id"].as_int(), boss);
        EXPECT_EQ(row["resultado"].as_text(), AUDIT_DONE);
        EXPECT_EQ(row["terminal"].as_text(), db->terminal());
        // Once: the next attempt is the seller's own again.
        EXPECT_FALSE(db->approval_pending(c.permiso));
        // The approved run changed the state, so the comparison needs a new starting point.
        // Reusing n = 1 is fine because that run was refused before and left nothing behind.
        before = c.state();
        EXPECT_FALSE(c.run(*db, 1).ok);
        EXPECT_EQ(c.state(), before);
    }
}

TEST_P(PermissionsTest, AuditRowsSayWhatChangedAndWhy) {
    db->set_session_user(boss);
    // The first change exists to give the second a known earlier value, 300, for its "antes".
    ASSERT_TRUE(db->update_tasa_dolar(300).ok);
    ASSERT_TRUE(db->update_tasa_dolar(310.5).ok);
    Row rate = last_audit(perm::tasa_cambiar);
    EXPECT_EQ(rate["antes"].as_text(), "300.0");
    EXPECT_EQ(rate["despues"].as_text(), "310.5 (manual)");
    ASSERT_TRUE(db->adjust_stock(pid, -4, "Merma").ok);
    Row stock = last_audit(perm::stock_ajustar);
    EXPECT_EQ(stock["antes"].as_text(), "40.0");
    // adjust_stock() records the movement in "despues", not the resulting stock, which would be 40
    // - 4 = 36.
    EXPECT_EQ(stock["despues"].as_text(), "-4.0");
    EXPECT_EQ(stock["motivo"].as_text(), "Merma");
    ASSERT_TRUE(db->anular_venta(sales[0], "Cobro doble").ok);
    EXPECT_EQ(last_audit(perm::ventas_anular)["motivo"].as_text(), "Cobro doble");
    // A failed action is never recorded as done: the stock would go below zero.
    const int64_t done = audit_rows(perm::stock_ajustar, AUDIT_DONE);
    // The stock is 36 by now, so taking away 1000 would leave -964.
    Result negative = db->adjust_stock(pid, -1000, "Merma");
    EXPECT_FALSE(negative.ok);
    EXPECT_EQ(audit_rows(perm::stock_ajustar, AUDIT_DONE), done);
    // A row for the failed attempt is optional here, but if there is one its reason must be the
    // message the caller received.
    if (audit_rows(perm::stock_ajustar, AUDIT_FAILED) > 0)
        EXPECT_EQ(last_audit(perm::stock_ajustar)["motivo"].as_text(), negative.message);
}

TEST_P(PermissionsTest, AProductFormThatChangesPriceAndStockTakesThoseSwitchesToo) {
    db->set_session_user(boss);
    // Gives the seller's role product editing alone; changing prices and stock stays off, which is
    // what the next calls depend on.
    ASSERT_TRUE(db->set_role_permission(2, perm::productos_editar, true).ok);
    db->set_session_user(seller);
    // Its name is hers to change now; its price and its stock are not.
    EXPECT_TRUE(db->update_product(pid, "H-1", "Harina Pan", 1.5, 2.5, 40, "Unidad").ok);
    // The selling price is the one value that differs from what is stored (2.5 to 3.0), so the
    // refusal can come from nothing else.
    Result price = db->update_product(pid, "H-1", "Harina Pan", 1.5, 3.0, 40, "Unidad");
    EXPECT_EQ(price.message, "No tiene permiso para cambiar precios y costos.");
    // The price is back at the stored 2.5 and the stock goes from 40 to 45, which isolates the
    // stock permission in the same way.
    Result stock = db->update_product(pid, "H-1", "Harina Pan", 1.5, 2.5, 45, "Unidad");
    EXPECT_EQ(stock.message, "No tiene permiso para ajustar el stock.");
    EXPECT_EQ(db->get_raw_data("SELECT producto_precio_venta_1, producto_stock_total FROM producto WHERE producto_id = %s",
                               {pid})[0][0].as_double(),
              2.5);
    EXPECT_DOUBLE_EQ(scalar("SELECT producto_stock_total FROM producto WHERE producto_id = %s", {pid}).as_double(), 40);
    // The administrator's form change writes one row per switch it took, in the one transaction.
    db->set_session_user(boss);
    // Changes cost, price and stock in one call, so three permissions are involved and each leaves
    // its own row, read back below.
    ASSERT_TRUE(db->update_product(pid, "H-1", "Harina Pan", 1.8, 3.0, 45, "Unidad").ok);
    Row p = last_audit(perm::precios_cambiar);
    // Cost and price share one permission, so both appear in a single text even if just one of
    // them changed.
    EXPECT_EQ(p["antes"].as_text(), "costo 1.5, precio 2.5");
    EXPECT_EQ(p["despues"].as_text(), "costo 1.8, precio 3.0");
    // Here "despues" is the new stock, 45, because the form sets a quantity; adjust_stock()
    // records a movement instead.
    EXPECT_EQ(last_audit(perm::stock_ajustar)["despues"].as_text(), "45.0");
    EXPECT_EQ(last_audit(perm::productos_editar)["usuario_id"].as_int(), boss);
}

TEST_P(PermissionsTest, SellersKeepWhatTheySellWith) {
    // A seller sells, opens and closes a register, takes payments on account and parks sales.
    db->set_session_user(seller);
    for (const char* p : {perm::ventas_vender, perm::caja_operar, perm::cobros_registrar, perm::ventas_aparcar,
                          perm::productos_consultar})
        EXPECT_TRUE(db->may(p)) << p;
    // Compares every known permission with its default for sellers. This holds only while no
    // switch has been touched, so it must stay ahead of the set_role_permission() call below.
    for (const PermissionInfo& p : all_permissions())
        EXPECT_EQ(db->may(p.key), p.seller_default) << p.key;
    ASSERT_TRUE(db->abrir_caja(seller, 20).ok);
    SaleData s;
    s.usuario_id = seller;
    // Dereferences the open register directly, relying on the ASSERT above having stopped the test
    // if it could not be opened.
    s.sesion_caja_id = db->get_caja_abierta(seller)->sesion_id;
    SaleLine l;
    l.id = pid;
    l.nombre = "Harina";
    l.precio = 2.5;
    l.cantidad = 2;
    s.items = {l};
    // Matches the line: 2 units at 2.5.
    s.total = 5;
    s.metodo_pago_id = scalar("SELECT metodo_pago_id FROM metodo_pago WHERE metodo_pago_nombre = 'Efectivo Divisa'").as_int();
    auto sold = db->process_sale(s);
    EXPECT_TRUE(sold.ok) << sold.message;
    // With selling switched off for sellers, the same sale is refused and nothing is stored.
    db->set_session_user(boss);
    ASSERT_TRUE(db->set_role_permission(2, perm::ventas_vender, false).ok);
    db->set_session_user(seller);
    const int64_t stored = count("venta");
    // Reuses the sale that has just gone through, so the switched-off permission is the only thing
    // that has changed in between.
    auto refused = db->process_sale(s);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message, "No tiene permiso para vender en el punto de venta.");
    EXPECT_EQ(count("venta"), stored);
    // No one logged in: the program itself may do everything, and answers to no one.
    db->set_session_user(std::nullopt);
    // Counts the whole trail, not one action, so a row of any kind written for the program would
    // be noticed.
    const int64_t rows = count("auditoria");
    EXPECT_TRUE(db->update_tasa_dolar(305).ok);
    EXPECT_EQ(count("auditoria"), rows);
    // The rate service's rate is the program's too, but a rate change is always on the trail.
    db->set_session_user(seller);
    // A seller is in session and has no permission to change the rate, yet the call succeeds: this
    // path does not ask for it.
    EXPECT_TRUE(db->update_tasa_sincronizada(306, "BCV (Oficial)", "2026-03-02 09:00:00").ok);
    Row synced = last_audit(perm::tasa_cambiar);
    // The row names no user even though the seller is logged in, so the change is not attributed
    // to her.
    EXPECT_EQ(synced["usuario_id"].as_text(), "");
    EXPECT_EQ(synced["despues"].as_text(), "306.0 (BCV (Oficial))");
    // The manual source is refused on this path. Otherwise a seller could enter a rate of her own
    // through the one call that skips the permission check.
    EXPECT_FALSE(db->update_tasa_sincronizada(1, TASA_FUENTE_MANUAL, "").ok);
    // Her own account is hers to keep, its role is not.
    EXPECT_TRUE(db->update_user(seller, "vera", "nueva", "Vera L.", "", "", "vendedor").ok);
    // Changes to one's own account are recorded under their own action, apart from the managing of
    // other users.
    EXPECT_EQ(last_audit("usuarios.perfil")["usuario_id"].as_int(), seller);
    // Same account, but asking for the administrator's role, which would let a seller promote
    // herself.
    EXPECT_FALSE(db->update_user(seller, "vera", "", "Vera L.", "", "", "admin").ok);
    EXPECT_FALSE(db->update_user(boss, "jefa", "x", "Juana", "", "", "admin").ok);
}

TEST_P(PermissionsTest, ASwitchChangedOnOneTerminalCountsOnTheOtherAtItsNextCall) {
    FacadeOptions other_terminal;
    other_terminal.terminal = "Caja 2";
    // A second facade over the same configuration and data directory, with its own session and
    // terminal name. What db changes must reach it through the stored data.
    auto till = make_facade(config, data_dir->path(), other_terminal);
    ASSERT_TRUE(till->login("vera", "clave-vera").has_value());
    EXPECT_FALSE(till->update_tasa_dolar(320).ok);
    // Read through db although the refusal happened on the other facade, which shows that both
    // write to one trail.
    EXPECT_EQ(last_audit(perm::tasa_cambiar)["terminal"].as_text(), "Caja 2");
    db->set_session_user(boss);
    ASSERT_TRUE(db->set_role_permission(2, perm::tasa_cambiar, true).ok);
    // No new login comes between the switch and this call, so a permission remembered from sign-in
    // would make it fail.
    EXPECT_TRUE(till->update_tasa_dolar(320).ok);
    // Exactly that: the rest stays off.
    EXPECT_FALSE(till->adjust_stock(pid, 1, "Conteo").ok);
    // A role changed there counts here too: promoted, she adjusts stock; back to seller, she cannot.
    ASSERT_TRUE(db->update_user(seller, "vera", "", "Vera", "", "", "admin").ok);
    // The other terminal's session is untouched; only the stored role changed, and that is enough
    // for the next call.
    EXPECT_TRUE(till->adjust_stock(pid, 1, "Conteo").ok);
    ASSERT_TRUE(db->update_user(seller, "vera", "", "Vera", "", "", "vendedor").ok);
    EXPECT_FALSE(till->adjust_stock(pid, 1, "Conteo").ok);
    // The administrator's role never loses the management of users and permissions.
    Result locked_out = db->set_role_permission(1, perm::usuarios_gestionar, false);
    // Tried as an administrator, so the refusal is a rule about the role itself and not a missing
    // permission.
    EXPECT_FALSE(locked_out.ok);
    EXPECT_EQ(locked_out.message, "El rol de administrador no puede perder la gestión de usuarios y permisos.");
    till->logout();
    EXPECT_TRUE(till->adjust_stock(pid, 1, "Conteo").ok);  // the program itself again
}

TEST_P(PermissionsTest, ApprovalsTakeAnAuthorisedSupervisorsPasswordOrPin) {
    db->set_session_user(seller);
    struct Case {
        const char* name;
        const char* usuario;
        const char* clave;
        bool ok;
        const char* message;
    };
    // set_own_pin() takes no user and acts on whoever is logged in, so the approver signs in here
    // before the seller comes back below.
    ASSERT_TRUE(db->login("jefa", "clave-jefa"));
    ASSERT_TRUE(db->set_own_pin("4821").ok);
    // Too short, while "12ab" on the next line has the same length as the accepted PIN and so
    // fails for its letters.
    EXPECT_FALSE(db->set_own_pin("12").ok);
    EXPECT_FALSE(db->set_own_pin("12ab").ok);
    db->set_session_user(seller);
    const Case cases[] = {
        {"password", "jefa", "clave-jefa", true, "Aprobado por Juana"},
        {"PIN", "jefa", "4821", true, "Aprobado por Juana"},
        {"wrong password", "jefa", "otra", false, "Usuario o contraseña incorrectos"},
        {"wrong PIN", "jefa", "1111", false, "Usuario o contraseña incorrectos"},
        {"nobody", "nadie", "x", false, "Usuario o contraseña incorrectos"},
        {"a seller cannot approve", "vera", "clave-vera", false, "El usuario Vera no puede aprobar esta acción."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous row may have left; otherwise approval_pending() could be true
        // for a row that was refused.
        db->drop_approval();
        // A failed approval may be recorded under either of two actions, so their counts are
        // added: the sum rises by one on failure and stays put on success.
        const int64_t failed = audit_rows(audit_event::aprobacion_fallida, AUDIT_REFUSED) +
                               audit_rows(audit_event::aprobacion, AUDIT_REFUSED);
        Result r = db->approve_once(c.usuario, c.clave, perm::tasa_cambiar);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(db->approval_pending(perm::tasa_cambiar), c.ok);
        EXPECT_EQ(audit_rows(audit_event::aprobacion_fallida, AUDIT_REFUSED) +
                      audit_rows(audit_event::aprobacion, AUDIT_REFUSED),
                  failed + (c.ok ? 0 : 1));
    }
    // An approval is for the action it names only.
    db->drop_approval();
    ASSERT_TRUE(db->approve_once("jefa", "clave-jefa", perm::tasa_cambiar).ok);
    // The refused call is for another action, and the next line shows that it did not use up the
    // waiting approval.
    EXPECT_FALSE(db->adjust_stock(pid, 1, "Conteo").ok);
    EXPECT_TRUE(db->approval_pending(perm::tasa_cambiar));
    db->drop_approval();
    // Dropping an approval that was not used ends it, so the seller is refused again.
    EXPECT_FALSE(db->update_tasa_dolar(330).ok);
}

TEST_P(PermissionsTest, FiveFailedSignInsInARowMakeTheNextWaitThirtySeconds) {
    // A clock that moves when the test says so makes the waits exact and avoids real sleeping. It
    // has to be in place before the first failed attempt, from which the timing follows.
    auto clock = std::make_shared<FixedClock>(local_time(2026, 3, 2, 9));
    set_clock(clock);
    for (int i = 1; i <= 4; ++i) {
        auto r = db->sign_in("vera", "mal");
        EXPECT_FALSE(r.user);
        EXPECT_EQ(r.message, "Usuario o contraseña incorrectos") << i;
    }
    auto fifth = db->sign_in("vera", "mal");
    // The fifth failure itself starts the wait; it does not take a sixth attempt to find out.
    EXPECT_EQ(fifth.wait_seconds, 30);
    EXPECT_EQ(fifth.message, "Demasiados intentos fallidos. Espere 30 segundos antes de volver a intentarlo.");
    clock->advance(std::chrono::seconds(10));
    // Even the right password waits, and is told how long is left.
    auto waiting = db->sign_in("vera", "clave-vera");
    EXPECT_FALSE(waiting.user);
    // Of the 30 seconds 10 have passed, which leaves 20. The attempt does not start the wait anew,
    // as the sign-in after the next advance shows.
    EXPECT_EQ(waiting.message, "Demasiados intentos fallidos. Espere 20 segundos antes de volver a intentarlo.");
    EXPECT_FALSE(db->session_user());
    // Another user is not held up.
    EXPECT_TRUE(db->sign_in("jefa", "clave-jefa").user);
    // 10 + 21 = 31 seconds since the fifth failure, just past the wait.
    clock->advance(std::chrono::seconds(21));
    auto after = db->sign_in("vera", "clave-vera");
    ASSERT_TRUE(after.user);
    // The session had passed to jefa with her sign-in above; this success hands it to the seller.
    EXPECT_EQ(db->session_user(), std::optional<int64_t>(seller));
    // The count starts again after a success.
    EXPECT_EQ(db->sign_in("vera", "mal").message, "Usuario o contraseña incorrectos");
    EXPECT_EQ(db->session_user(), std::optional<int64_t>(seller));  // a failure changes no one
    // Every failure is on the trail: 5 + the one that waited + the last, and the unknown name.
    db->sign_in("nadie", "x");
    EXPECT_EQ(audit_rows(audit_event::login_fallido, AUDIT_REFUSED), 8);
}

TEST_P(PermissionsTest, TheSeededAdministratorsPasswordIsBcryptFromTheFirstStart) {
    std::string stored = scalar("SELECT usuario_clave FROM usuario WHERE usuario_id = 1").as_text();
    // rfind() with position 0 can match only at the start, so this is a prefix test. "$2b$" marks
    // a bcrypt hash and "12" is its cost factor.
    EXPECT_EQ(stored.rfind("$2b$12$", 0), 0u) << stored;
    // The prefix says nothing about the password, so a real login checks that the stored hash
    // matches it.
    EXPECT_TRUE(db->login("admin", "admin"));
}

TEST_P(PermissionsTest, AnAuditRowStandsOrFallsWithItsTransaction) {
    // Committed: the change and the row both stand.
    {
        // The hook receives the committing connection and writes its row through it, which puts
        // the row in the same transaction as the update. The surrounding braces end the hook's
        // life before the second half registers its own.
        ScopedCommitHook hook([](UniversalConnection& c) {
            AuditEntry e;
            e.accion = "prueba.commit";
            AuditRepository::write(c, e);
        });
        auto conn = db->get_connection();
        Transaction tx(conn);
        conn.execute("UPDATE producto SET producto_stock_total = 41 WHERE producto_id = %s", {pid});
        tx.commit();
        EXPECT_TRUE(hook.written());
    }
    // The condition travels with the table name, so count() covers the matching rows instead of
    // the whole table.
    EXPECT_EQ(count("auditoria WHERE accion = 'prueba.commit'"), 1);
    // A commit that fails while the rows are written takes the change and the first row with it.
    {
        // This hook is valid by itself; its row has to disappear because of the other hook's
        // failure.
        ScopedCommitHook first([](UniversalConnection& c) {
            AuditEntry e;
            e.accion = "prueba.rollback";
            AuditRepository::write(c, e);
        });
        // Inserting into a table that does not exist is a sure way to make a statement throw
        // during the commit.
        ScopedCommitHook failing([](UniversalConnection& c) { c.execute("INSERT INTO no_such_table VALUES (1)"); });
        auto conn = db->get_connection();
        Transaction tx(conn);
        conn.execute("UPDATE producto SET producto_stock_total = 99 WHERE producto_id = %s", {pid});
        EXPECT_ANY_THROW(tx.commit());
        // written() answers for the commit, not for the hook having been called: with the
        // transaction gone there is no row to claim.
        EXPECT_FALSE(first.written());
    }
    EXPECT_EQ(count("auditoria WHERE accion = 'prueba.rollback'"), 0);
    // 41 is the stock committed in the first half; 99 would mean that the failed transaction had
    // left its update behind.
    EXPECT_DOUBLE_EQ(scalar("SELECT producto_stock_total FROM producto WHERE producto_id = %s", {pid}).as_double(), 41);
}

// A bank reference already used is refused; an administrator may accept it on the spot, and
// the acceptance is on the trail with the sale, naming the cashier and the administrator.
TEST_P(PermissionsTest, ARepeatedReferenceGoesThroughOnlyWithAnAdministratorsApprovalHere) {
    ASSERT_TRUE(db->login("vera", "clave-vera"));
    ASSERT_TRUE(db->abrir_caja(seller, 0).ok);
    const int64_t sid = db->get_caja_abierta(seller)->sesion_id;
    // Builds the same sale each time, so approved_by and the approval held by db are what decide
    // the outcome. The payment covers the total exactly: 100 VES at a rate of 40 is 2.5.
    auto paid_by_phone = [&](std::optional<int64_t> approved_by) {
        SaleData s;
        s.usuario_id = seller;
        s.sesion_caja_id = sid;
        s.tasa = 40;
        SaleLine l;
        l.id = pid;
        l.nombre = "Harina";
        l.precio = 2.5;
        l.cantidad = 1;
        s.items = {l};
        s.total = 2.5;
        s.pagos = {{movil, "", "VES", 100, std::string("555111")}};
        // This is what the caller claims. The checks below show that the claim counts only
        // together with an approval given through approve_once().
        s.referencia_repetida_aprobada_por = approved_by;
        return db->process_sale(s);
    };
    auto first = paid_by_phone(std::nullopt);
    ASSERT_TRUE(first.ok) << first.message;
    auto again = paid_by_phone(std::nullopt);
    EXPECT_FALSE(again.ok);
    // The refusal must quote the code of the sale that first used the reference, so the cashier
    // can look it up.
    EXPECT_NE(again.message.find(first.value.codigo), std::string::npos) << again.message;
    // The view naming an administrator is not enough: the approval must have been given here.
    EXPECT_FALSE(paid_by_phone(boss).ok);
    // Nor is a seller's word.
    EXPECT_FALSE(db->approve_once("vera", "clave-vera", audit_event::referencia_repetida).ok);
    // The approval is tied to the repeated-reference event, the same key its audit row is read
    // under below.
    ASSERT_TRUE(db->approve_once("jefa", "clave-jefa", audit_event::referencia_repetida).ok);
    const int64_t stored = count("venta");
    auto accepted = paid_by_phone(boss);
    ASSERT_TRUE(accepted.ok) << accepted.message;
    // Exactly one more sale: the refused attempts stored nothing, and the accepted one was stored
    // once.
    EXPECT_EQ(count("venta"), stored + 1);
    Row row = last_audit(audit_event::referencia_repetida);
    EXPECT_EQ(row["usuario_id"].as_int(), seller);
    EXPECT_EQ(row["aprobador_id"].as_int(), boss);
    // last_audit() does not select "objeto", so the reference written there needs a query of its
    // own.
    EXPECT_EQ(db->get_raw_data("SELECT objeto FROM auditoria WHERE accion = %s", {audit_event::referencia_repetida})
                  .at(0)[0]
                  .as_text(),
              "Referencia 555111");
    // Used once: the same reference a third time is refused again.
    EXPECT_FALSE(paid_by_phone(boss).ok);
}

// Instantiates the suite, without which none of the TEST_P bodies above would run.
VENDARA_ENGINES(PermissionsTest);

}  // namespace
}  // namespace vendara::test
