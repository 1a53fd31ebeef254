// The facade's guarded writes of products, categories, sales, payments, cash sessions, the
// configuration, payment methods, clients and recipes: each checks its input, then who may do
// it (guard), and runs its store's operation again from the start when the engine asks
// (retry_conflicts).
#include "database_manager.h"

#include "db/retry.h"

namespace vendara {

// Takes the shop's everyday writes from the views to the stores. A typical write refuses bad input
// first, then asks a guard for the permission, notes the values before and after for the trail,
// calls the store and passes its result through finish(). Sales, payments on account and cash
// sessions use guard_unaudited() and return the store's result without that last step, except
// where a repeated payment reference was approved. Some operations run inside retry_conflicts, so
// their lambda may run more than once and must hold nothing but the store call. Where listeners
// are notified, it is only after success.
Result DatabaseManager::add_product(const std::string& code, const std::string& name, double pi, double po, double s, const std::string& u, std::optional<int64_t> cid, double margin) {
    if (auto refusal = product_refusal(code, name, pi, po, s, u, margin)) return Result::failure(*refusal);
    // A new product starts from what was counted: a shortage is something only sales make.
    if (s < 0) return Result::failure("El stock inicial no puede ser negativo.");
    auto g = guard(perm::productos_editar, "Producto " + code);
    if (!g) return g.refusal();
    g.after(name + ", costo " + pynum_text(pi) + ", precio " + pynum_text(po) + ", stock " + pynum_text(s));
    // Only the store call is repeated on a conflict. The guard is taken once and finish() sees
    // just the final outcome, so a retried insert is not several entries on the trail.
    return g.finish(
        retry_conflicts([&] { return products->add_product(code, name, pi, po, s, u, cid, margin, session_user()); }));
}

Result DatabaseManager::update_product(int64_t id, const std::string& code, const std::string& name, double pi, double po, double s, const std::string& u, std::optional<int64_t> cid, double margin) {
    if (auto refusal = product_refusal(code, name, pi, po, s, u, margin)) return Result::failure(*refusal);
    // Only the input is checked here; no guard is taken at this point, and the rest of the update
    // belongs to update_product_checked.
    return update_product_checked(id, code, name, pi, po, s, u, cid, margin);
}

Result DatabaseManager::delete_product(int64_t id) {
    auto g = guard(perm::productos_editar, "Producto " + std::to_string(id));
    if (!g) return g.refusal();
    // The description has to be read before the delete, as the product may no longer be there to
    // describe afterwards.
    g.before(product_audit_text(id));
    return g.finish(products->delete_product(id));
}

ImportOutcome DatabaseManager::import_products(const std::vector<CatalogueRow>& rows, const std::function<void(size_t, size_t)>& progress) {
    auto g = guard(perm::catalogo_importar_exportar, "Catálogo: " + std::to_string(rows.size()) + " filas");
    if (!g) return g.refusal_as<ImportOutcome>();
    // The counts for the trail exist only once the import has run, so here after() follows the
    // store call. It still has to come before finish().
    ImportOutcome out = products->import_products(rows, progress, session_user());
    g.after(std::to_string(out.added) + " nuevos, " + std::to_string(out.updated) + " actualizados");
    return g.finish(out);
}

Result DatabaseManager::update_product_stock_only(int64_t pid, double s) {
    if (auto refusal = check_adjustment(s, "El stock")) return Result::failure(*refusal);
    auto g = guard(perm::stock_ajustar, "Producto " + std::to_string(pid));
    if (!g) return g.refusal();
    // This sets the stock to s outright, so the trail shows the old figure and the new one. The
    // old one must be read before update_stock replaces it.
    g.before(stock_audit_text(pid)).after(pynum_text(s));
    return g.finish(products->update_stock(pid, s, session_user()));
}

Result DatabaseManager::update_selling_price(int64_t pid, double price) {
    if (auto refusal = check_money(price, "El precio de venta")) return Result::failure(*refusal);
    auto g = guard(perm::precios_cambiar, "Producto " + std::to_string(pid));
    if (!g) return g.refusal();
    // The previous price is read now, since after the update only the new one could be found.
    g.before(price_audit_text(pid)).after("precio " + pynum_text(price));
    return g.finish(products->update_selling_price(pid, price));
}

Result DatabaseManager::add_category(const std::string& n, const std::string& u) {
    if (auto refusal = category_text_refusal(n, u)) return Result::failure(*refusal);
    auto g = guard(perm::productos_editar, "Categoría " + n);
    if (!g) return g.refusal();
    return g.finish(products->add_category(n, u));
}

Result DatabaseManager::update_category(int64_t cid, const std::string& n, const std::string& u) {
    if (auto refusal = category_text_refusal(n, u)) return Result::failure(*refusal);
    auto g = guard(perm::productos_editar, "Categoría " + std::to_string(cid));
    if (!g) return g.refusal();
    // The object names the category by its id, so the new name is noted separately.
    g.after(n);
    return g.finish(products->update_category(cid, n, u));
}

Result DatabaseManager::delete_category(int64_t cid) {
    auto g = guard(perm::productos_editar, "Categoría " + std::to_string(cid));
    if (!g) return g.refusal();
    return g.finish(products->delete_category(cid));
}

Result DatabaseManager::adjust_stock(int64_t pid, double q, const std::string& r) {
    if (auto refusal = check_adjustment(q, "El ajuste de stock")) return Result::failure(*refusal);
    auto g = guard(perm::stock_ajustar, "Producto " + std::to_string(pid));
    if (!g) return g.refusal();
    // Here q is a change, not a new total. Zero and above get a plus sign in front, and a negative
    // figure brings its own minus, so the trail cannot be mistaken for an absolute stock.
    g.before(stock_audit_text(pid)).after((q >= 0 ? "+" : "") + pynum_text(q)).reason(r);
    return g.finish(inventory_service->adjust_stock(pid, q, r));
}

ResultOf<SaleReceipt> DatabaseManager::process_sale(const SaleData& sale_data) {
    // The whole sale is checked before the guard, so a malformed one never reaches the approval or
    // the store.
    if (auto refusal = sale_refusal(sale_data)) return ResultOf<SaleReceipt>::failure(*refusal);
    auto g = guard_unaudited(perm::ventas_vender, "Venta");
    if (!g) return g.refusal_as<ResultOf<SaleReceipt>>();
    // The input is const, so the approval step works on a copy. That same copy must go to
    // process_sale, or anything the approval set in it would be lost.
    SaleData sale = sale_data;
    auto reference = repeated_reference_approval(sale);
    // With an approval in hand the result goes through its finish(), so the approval is closed
    // with the sale's real outcome. An ordinary sale returns the service's result as it is.
    auto r = reference ? reference->finish(sale_service->process_sale(sale)) : sale_service->process_sale(sale);
    // The invoice is queued only for a sale that was stored, by the code the store gave it, and
    // before the listeners hear of the sale.
    if (r.ok) enqueue_sale_invoice(r.value.codigo);
    // A sale outside a cash session is announced with session 0.
    if (r.ok) changes_.notify({StoreChangeKind::Sale, sale_data.sesion_caja_id.value_or(0), sale_data.usuario_id});
    return r;
}

ResultOf<std::string> DatabaseManager::registrar_venta(const SaleData& sale, std::optional<std::string> sale_code) {
    if (auto refusal = sale_refusal(sale)) return ResultOf<std::string>::failure(*refusal);
    auto g = guard_unaudited(perm::ventas_vender, "Venta");
    if (!g) return g.refusal_as<ResultOf<std::string>>();
    SaleData checked = sale;
    auto reference = repeated_reference_approval(checked);
    // sale_code is moved in both arms, but only one of them runs, so it is moved once. It must not
    // be read after this statement.
    auto r = reference ? reference->finish(sales->registrar_venta(checked, std::move(sale_code)))
                       : sales->registrar_venta(checked, std::move(sale_code));
    // Here the result's value is the sale code itself, not a receipt that contains it.
    if (r.ok) enqueue_sale_invoice(r.value);
    if (r.ok) changes_.notify({StoreChangeKind::Sale, sale.sesion_caja_id.value_or(0), sale.usuario_id});
    return r;
}

Result DatabaseManager::registrar_abono(int64_t cuenta_id, double monto, std::optional<int64_t> usuario_id, const std::string& metodo_pago, std::optional<int64_t> sesion_caja_id, std::optional<int64_t> metodo_pago_id) {
    // The amount and the method's text are both checked before the permission is asked for, and
    // nothing has been written if either is refused.
    if (auto refusal = first_refusal({check_money(monto, "El monto del abono"),
                                      check_text("cuenta_por_cobrar_pago", "pago_metodo", metodo_pago,
                                                 "El método de pago")}))
        return Result::failure(*refusal);
    auto g = guard_unaudited(perm::cobros_registrar, "Cuenta " + std::to_string(cuenta_id));
    if (!g) return g.refusal();
    // The arguments are captured by reference and not moved, so a second run after a conflict
    // starts with the same values as the first.
    Result r = retry_conflicts([&] { return clients->registrar_abono(cuenta_id, monto, usuario_id, metodo_pago, sesion_caja_id, metodo_pago_id); });
    // A missing session or user is announced as 0, so listeners must not take 0 for a real id.
    if (r.ok)
        changes_.notify({StoreChangeKind::PaymentOnAccount, sesion_caja_id.value_or(0), usuario_id.value_or(0)});
    return r;
}

Result DatabaseManager::registrar_abono_moneda(int64_t cuenta_id, double monto, std::optional<int64_t> usuario_id, int64_t metodo_pago_id, std::optional<int64_t> sesion_caja_id, const std::optional<std::string>& referencia) {
    // The reference is optional: when there is none, nullopt stands in its place, which means
    // nothing to refuse. An empty but present reference is still checked.
    if (auto refusal = first_refusal(
            {check_money(monto, "El monto del abono"),
             referencia ? check_text("cuenta_por_cobrar_pago", "pago_referencia", *referencia, "La referencia del pago")
                        : std::nullopt}))
        return Result::failure(*refusal);
    auto g = guard_unaudited(perm::cobros_registrar, "Cuenta " + std::to_string(cuenta_id));
    if (!g) return g.refusal();
    return retry_conflicts([&] { return clients->registrar_abono_moneda(cuenta_id, monto, usuario_id, metodo_pago_id, sesion_caja_id, referencia); });
}

Result DatabaseManager::abrir_caja(int64_t usuario_id, double monto_inicial) {
    if (auto refusal = check_money(monto_inicial, "El monto inicial")) return Result::failure(*refusal);
    auto g = guard_unaudited(perm::caja_operar, "Caja");
    if (!g) return g.refusal();
    Result r = retry_conflicts([&] { return caja->abrir_caja(usuario_id, monto_inicial); });
    // The notice for an opening carries session 0 and identifies it by the user. Listeners that
    // need the session's id have to look it up.
    if (r.ok) changes_.notify({StoreChangeKind::SessionOpened, 0, usuario_id});
    return r;
}

Result DatabaseManager::abrir_caja_monedas(int64_t usuario_id, double monto_usd, double monto_bs, double tasa) {
    // Each currency has its own check and message, so the user knows which of the two amounts was
    // wrong.
    if (auto refusal = first_refusal({check_money(monto_usd, "El monto inicial en dólares"),
                                      check_money(monto_bs, "El monto inicial en bolívares")}))
        return Result::failure(*refusal);
    auto g = guard_unaudited(perm::caja_operar, "Caja");
    if (!g) return g.refusal();
    Result r = retry_conflicts([&] { return caja->abrir_caja_monedas(usuario_id, monto_usd, monto_bs, tasa); });
    if (r.ok) changes_.notify({StoreChangeKind::SessionOpened, 0, usuario_id});
    return r;
}

ResultOf<CashClosure> DatabaseManager::cerrar_caja(int64_t sesion_id, double monto_real) {
    if (auto refusal = check_money(monto_real, "El monto contado")) return ResultOf<CashClosure>::failure(*refusal);
    auto g = guard_unaudited(perm::caja_operar, "Sesión de caja " + std::to_string(sesion_id));
    if (!g) return g.refusal_as<ResultOf<CashClosure>>();
    auto r = retry_conflicts([&] { return caja->cerrar_caja(sesion_id, monto_real); });
    // The caller passes no user here, so the notice takes the one named in the closure. That value
    // is read only when the close succeeded.
    if (r.ok) changes_.notify({StoreChangeKind::SessionClosed, sesion_id, r.value.usuario_id});
    return r;
}

ResultOf<CashClosure> DatabaseManager::cerrar_caja_monedas(int64_t sesion_id, double contado_usd, double contado_bs, double tasa) {
    // Both counted amounts must pass before the session is touched, so a wrong figure in one
    // currency leaves it open.
    if (auto refusal = first_refusal({check_money(contado_usd, "El monto contado en dólares"),
                                      check_money(contado_bs, "El monto contado en bolívares")}))
        return ResultOf<CashClosure>::failure(*refusal);
    auto g = guard_unaudited(perm::caja_operar, "Sesión de caja " + std::to_string(sesion_id));
    if (!g) return g.refusal_as<ResultOf<CashClosure>>();
    auto r = retry_conflicts([&] { return caja->cerrar_caja_monedas(sesion_id, contado_usd, contado_bs, tasa); });
    if (r.ok) changes_.notify({StoreChangeKind::SessionClosed, sesion_id, r.value.usuario_id});
    return r;
}

Result DatabaseManager::update_config(const std::string& k, const Value& v) {
    // Null and text are ruled out before the number is read. Both limits are excluded: 3 passes,
    // while 0 and 100 are refused.
    if (k == "igtf_porcentaje" && (v.is_null() || v.is_text() || !std::isfinite(v.as_double()) ||
                                   v.as_double() <= 0 || v.as_double() >= 100))
        return Result::failure("El porcentaje de IGTF debe estar entre 0 y 100.");
    // Only 0 and 1 pass. Any other number, NaN included, differs from both and is refused.
    if (k == "cierre_a_ciegas" && (v.is_null() || v.is_text() || (v.as_double() != 0 && v.as_double() != 1)))
        return Result::failure("El cierre a ciegas se activa con 1 y se desactiva con 0.");
    // Zero is allowed here, unlike for the IGTF percentage, and MAX_QUANTITY itself still passes.
    if (k == "stock_minimo_defecto" && (v.is_null() || v.is_text() || !std::isfinite(v.as_double()) ||
                                        v.as_double() < 0 || v.as_double() > MAX_QUANTITY))
        return Result::failure("El stock mínimo predeterminado no es válido.");
    // Whole minutes only: 5 equals its floor and passes, 2.5 does not. No isfinite test is needed,
    // because NaN never equals its floor and infinity is above MAX_LOCK_MINUTES.
    if (k == "bloqueo_minutos" && (v.is_null() || v.is_text() || v.as_double() != std::floor(v.as_double()) ||
                                   v.as_double() < 0 || v.as_double() > MAX_LOCK_MINUTES))
        return Result::failure("El bloqueo por inactividad va de 0 (nunca) a " + std::to_string(MAX_LOCK_MINUTES) +
                               " minutos, en minutos enteros.");
    // The tests above cover four keys with messages of their own; every key, those included, must
    // also pass this general check.
    if (auto refusal = check_config_value(k, v)) return Result::failure(*refusal);
    // The administrator's password is a user's, not the shop's: it takes managing users.
    auto g = guard(k == "admin_password" ? perm::usuarios_gestionar : perm::config_cambiar, "Configuración: " + k);
    if (!g) return g.refusal();
    // The values of the two passwords stay out of the trail, which then shows only that the key
    // was changed. A new key that holds a secret has to be added to this condition. For the others
    // the old value is read before the update overwrites it.
    if (k != "admin_password" && k != "db_pass") g.before(config_audit_text(k)).after(v.as_text());
    Result r = g.finish(config->update_config(k, v));
    // Listeners learn that the configuration changed but not which key, so they have to read again
    // what they use.
    if (r.ok) changes_.notify({StoreChangeKind::Configuration});
    return r;
}

Result DatabaseManager::delete_client(int64_t cid) {
    auto g = guard(perm::clientes_credito, "Cliente " + std::to_string(cid));
    if (!g) return g.refusal();
    // The client's description is taken while the record can still be read.
    g.before(client_audit_text(cid));
    Result r = g.finish(clients->delete_client(cid));
    // This runs after any successful delete, whichever client it was, so the sale service does not
    // go on using a public client that is gone. A failed delete leaves it as it was.
    if (r.ok) sale_service->forget_public_client();
    return r;
}

Result DatabaseManager::update_metodo_pago(int64_t id, const std::string& n, int r, const std::string& e) {
    if (auto refusal = payment_method_refusal(n, r, e)) return Result::failure(*refusal);
    auto g = guard(perm::config_cambiar, "Método de pago " + std::to_string(id));
    if (!g) return g.refusal();
    // A method "Efectivo" with state "Activo" and a nonzero r is noted as "Efectivo, Activo, con
    // referencia"; with r at 0 the last part is left out.
    g.before(method_audit_text(id)).after(n + ", " + e + (r ? ", con referencia" : ""));
    return g.finish(config->update_metodo_pago(id, n, r, e));
}

Result DatabaseManager::save_receta(int64_t pid, const std::string& nombre, const std::vector<RecetaLinea>& lineas) {
    // Only the recipe's name is checked here; the lines go on to the bakery store as they came.
    if (auto refusal = check_text("receta", "receta_nombre", nombre, "El nombre de la receta"))
        return Result::failure(*refusal);
    auto g = guard(perm::productos_editar, "Receta del producto " + std::to_string(pid));
    if (!g) return g.refusal();
    return g.finish(bakery->save_receta(pid, nombre, lineas));
}

Result DatabaseManager::add_metodo_pago(const std::string& n, int r) {
    // There is no state parameter for a new method, so "Activo" is passed to put it through the
    // same check as an update.
    if (auto refusal = payment_method_refusal(n, r, "Activo")) return Result::failure(*refusal);
    auto g = guard(perm::config_cambiar, "Método de pago " + n);
    if (!g) return g.refusal();
    g.after(n + (r ? ", con referencia" : ""));
    return g.finish(config->add_metodo_pago(n, r));
}

Result DatabaseManager::set_metodo_pago_moneda(int64_t id, const std::string& moneda) {
    auto g = guard(perm::config_cambiar, "Método de pago " + std::to_string(id));
    if (!g) return g.refusal();
    // The old description is read first, so the trail can set the previous method beside its new
    // currency.
    g.before(method_audit_text(id)).after("moneda " + moneda);
    return g.finish(config->set_metodo_pago_moneda(id, moneda));
}

Result DatabaseManager::delete_metodo_pago(int64_t id) {
    auto g = guard(perm::config_cambiar, "Método de pago " + std::to_string(id));
    if (!g) return g.refusal();
    // As with products and clients, the method is described before it is deleted.
    g.before(method_audit_text(id));
    return g.finish(config->delete_metodo_pago(id));
}

}  // namespace vendara
