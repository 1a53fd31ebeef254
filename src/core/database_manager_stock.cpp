// The facade's stock operations: the ledger's reads, adjustments, counts, minimum stock,
// suppliers and purchases. Each checks what the view sent, acts for the user logged in on the
// facade and tells the listeners after the commit.
#include <cmath>

#include "database_manager.h"
#include "repositories/purchase_repository.h"
#include "repositories/stock_movement_repository.h"
#include "repositories/store_writes.h"
#include "util/money.h"
#include "util/strings.h"

namespace vendara {

// Runs the stock ledger, inventory counts, suppliers and purchases on two repositories that are
// built together at first use and shared by the calls after that. A guarded write goes in a fixed
// order: the input is checked, the guard decides whether the user may go on, the repository does
// the work, and listeners hear of a stock change only if it succeeded. Operations under guard()
// pass their result through finish(); those under guard_unaudited() return it directly. Minimum
// stock and single product reads go through the product store instead.
struct DatabaseManager::StockStores {
    std::unique_ptr<StockMovementRepository> moves;
    std::unique_ptr<PurchaseRepository> purchases;
};

DatabaseManager::StockStores& DatabaseManager::stock_stores() {
    // Two threads may arrive here first at the same time: one builds the stores while the other
    // waits. They are assembled in a local and assigned at the end, so if a constructor throws,
    // stock_stores_ is untouched and the next call tries again.
    std::call_once(stock_stores_once_, [&] {
        auto s = std::make_shared<StockStores>();
        s->moves = std::make_unique<StockMovementRepository>(pool, logger, cache, engine);
        s->purchases = std::make_unique<PurchaseRepository>(pool, logger, cache, engine);
        stock_stores_ = std::move(s);
    });
    return *stock_stores_;
}

std::vector<StockMovement> DatabaseManager::get_kardex(const KardexQuery& q) { return stock_stores().moves->get_kardex(q); }

Result DatabaseManager::ajustar_stock(const std::vector<StockAdjustmentLine>& lineas, const std::string& motivo,
                                      const std::string& nota) {
    // The lines are all checked before anything is written, so one bad quantity refuses the whole
    // adjustment.
    for (const auto& l : lineas)
        if (auto refusal = check_adjustment(l.cantidad, "La cantidad del ajuste")) return Result::failure(*refusal);
    // Reason and note are checked joined, against the one column movimiento_motivo: "Merma" and
    // "caja rota" are measured as "Merma: caja rota".
    if (auto refusal = check_text("inventario_movimiento", "movimiento_motivo", trim(motivo) + ": " + trim(nota),
                                  "La nota del ajuste"))
        return Result::failure(*refusal);
    auto g = guard(perm::stock_ajustar, "Ajuste de " + std::to_string(lineas.size()) + " productos");
    if (!g) return g.refusal();
    // The audit reason drops the colon when the note is blank, so "Merma" alone stays "Merma".
    g.reason(trim(motivo) + (trim(nota).empty() ? "" : ": " + trim(nota)));
    Result r = g.finish(stock_stores().moves->apply_adjustments(lineas, motivo, nota, session_user()));
    // Listeners are told after the repository has returned, so one that reads the stock again
    // finds the new figures. A failed adjustment tells nobody.
    if (r.ok) changes_.notify({StoreChangeKind::Stock});
    return r;
}

std::vector<CountDifference> DatabaseManager::preview_toma_inventario(const std::vector<StockAdjustmentLine>& contado) {
    // The preview takes the same lines as aplicar_toma_inventario but needs no guard and notifies
    // no one.
    return stock_stores().moves->preview_count(contado);
}

Result DatabaseManager::aplicar_toma_inventario(const std::vector<StockAdjustmentLine>& contado) {
    for (const auto& c : contado)
        if (auto refusal = check_adjustment(c.cantidad, "La cantidad contada")) return Result::failure(*refusal);
    // Counting has its own permission, separate from stock_ajustar, so a user can be allowed to
    // count without being allowed to make free adjustments.
    auto g = guard(perm::inventario_contar, "Toma de inventario de " + std::to_string(contado.size()) + " productos");
    if (!g) return g.refusal();
    Result r = g.finish(stock_stores().moves->apply_count(contado, session_user()));
    if (r.ok) changes_.notify({StoreChangeKind::Stock});
    return r;
}

std::vector<LedgerMismatch> DatabaseManager::get_ledger_mismatches() { return stock_stores().moves->ledger_mismatches(); }

std::vector<Product> DatabaseManager::get_low_stock_list() { return products->get_low_stock_list(); }

Result DatabaseManager::set_stock_minimo(int64_t producto_id, double minimo) {
    if (auto refusal = check_adjustment(minimo, "El stock mínimo")) return Result::failure(*refusal);
    // check_adjustment serves signed changes too, so the sign is tested here. Zero is accepted.
    if (minimo < 0) return Result::failure("El stock mínimo no puede ser negativo.");
    auto g = guard_unaudited(perm::productos_editar, "Producto " + std::to_string(producto_id));
    if (!g) return g.refusal();
    // The product is looked up first and the throw leaves the lambda before the UPDATE, so an
    // unknown id ends with its own message instead of an update that touches no row.
    Result r = store_writes::in_transaction(*products, "Stock mínimo actualizado", [&](UniversalConnection& conn) {
        if (!conn.execute("SELECT 1 FROM producto WHERE producto_id = %s", {producto_id}).fetchone())
            throw std::runtime_error("El producto no existe.");
        // The minimum is kept to three decimals: 2.34567 is stored as 2.346.
        conn.execute("UPDATE producto SET producto_stock_minimo = %s WHERE producto_id = %s",
                     {round_to(minimo, 3), producto_id});
    });
    if (r.ok) changes_.notify({StoreChangeKind::Stock});
    return r;
}

double DatabaseManager::get_stock_minimo(int64_t producto_id) {
    Rows rows = products->get_raw_data("SELECT producto_stock_minimo FROM producto WHERE producto_id = %s", {producto_id});
    // An unknown product and one with no minimum both give 0, so a caller cannot tell them from a
    // minimum stored as 0.
    if (rows.empty() || rows[0][0].is_null()) return 0;
    return rows[0][0].as_double();
}

std::optional<Product> DatabaseManager::get_product_by_id(int64_t producto_id) {
    auto conn = products->get_connection();
    // The id is first turned into a code because the product store is then asked by code. A
    // missing row or a null code ends the search with no product.
    auto row = conn.execute("SELECT producto_codigo FROM producto WHERE producto_id = %s", {producto_id}).fetchone();
    if (!row || (*row)[0].is_null()) return std::nullopt;
    auto p = products->get_product_by_code((*row)[0].as_text());
    // The lookup by code may land on another product, so the id is compared and a mismatch counts
    // as not found.
    if (p && p->id != producto_id) return std::nullopt;
    return p;
}

std::vector<Supplier> DatabaseManager::get_proveedores(const std::string& search, bool todos) {
    return stock_stores().purchases->get_suppliers(search, todos);
}

ResultOf<int64_t> DatabaseManager::guardar_proveedor(const Supplier& p) {
    using Out = ResultOf<int64_t>;
    // Each text is checked against its own column of proveedor, and a refusal comes back before
    // the permission is asked for.
    if (auto refusal = first_refusal({check_text("proveedor", "proveedor_nombre", p.nombre, "El nombre del proveedor"),
                                      check_text("proveedor", "proveedor_rif", p.rif, "El RIF"),
                                      check_text("proveedor", "proveedor_telefono", p.telefono, "El teléfono"),
                                      check_text("proveedor", "proveedor_contacto", p.contacto, "El contacto"),
                                      check_text("proveedor", "proveedor_notas", p.notas, "Las notas")}))
        return Out::failure(*refusal);
    auto g = guard_unaudited(perm::compras_registrar, "Proveedor " + p.nombre);
    if (!g) return g.refusal_as<Out>();
    return stock_stores().purchases->save_supplier(p);
}

ResultOf<int64_t> DatabaseManager::registrar_compra(const PurchaseData& compra) {
    using Out = ResultOf<int64_t>;
    if (auto refusal = first_refusal({check_currency(compra.moneda, "La moneda de la compra"),
                                      check_text("compra", "compra_factura", compra.factura, "El número de factura")}))
        return Out::failure(*refusal);
    // A purchase in bolívares needs a rate above 0 and up to MAX_MONEY. The isfinite test is what
    // stops NaN, since both comparisons are false for it. For other currencies the rate is not
    // looked at here.
    if (compra.moneda == "VES" && (!std::isfinite(compra.tasa) || compra.tasa <= 0 || compra.tasa > MAX_MONEY))
        return Out::failure("Indique la tasa de cambio de la factura en bolívares.");
    // The product's name goes into the message, so on a long invoice the user knows which line to
    // correct.
    for (const PurchaseLine& l : compra.lineas)
        if (auto refusal = first_refusal({check_quantity(l.cantidad, "La cantidad de " + l.nombre),
                                          check_money(l.costo_unitario, "El costo de " + l.nombre)}))
            return Out::failure(*refusal);
    auto g = guard(perm::compras_registrar, "Compra " + compra.factura);
    if (!g) return g.refusal_as<Out>();
    // The trail gets a summary, not the lines: three lines in bolívares read "3 líneas en VES".
    g.after(std::to_string(compra.lineas.size()) + " líneas en " + compra.moneda);
    auto r = g.finish(stock_stores().purchases->record_purchase(compra, session_user()));
    if (r.ok) changes_.notify({StoreChangeKind::Stock});
    return r;
}

Result DatabaseManager::anular_compra(int64_t compra_id, const std::string& motivo) {
    // The trimmed reason is what gets checked and put on the trail, while void_purchase receives
    // the text as typed.
    if (auto refusal = check_text("compra", "compra_anulacion_motivo", trim(motivo), "El motivo"))
        return Result::failure(*refusal);
    // Voiding asks for the same permission as recording a purchase.
    auto g = guard(perm::compras_registrar, "Compra " + std::to_string(compra_id));
    if (!g) return g.refusal();
    g.reason(trim(motivo));
    Result r = g.finish(stock_stores().purchases->void_purchase(compra_id, motivo, session_user()));
    // Voiding is announced as a stock change, the same notice registrar_compra sends.
    if (r.ok) changes_.notify({StoreChangeKind::Stock});
    return r;
}

std::vector<PurchaseSummary> DatabaseManager::get_compras(const std::optional<std::string>& desde,
                                                          const std::optional<std::string>& hasta,
                                                          std::optional<int64_t> proveedor_id) {
    return stock_stores().purchases->get_purchases(desde, hasta, proveedor_id);
}

std::optional<PurchaseDetail> DatabaseManager::get_compra(int64_t compra_id) {
    return stock_stores().purchases->get_purchase(compra_id);
}

}  // namespace vendara
