// The facade's IVA operations: rates, price mode, the cart's total, the sales book and the
// tax totals the reports print.
#include "database_manager.h"
#include "repositories/tax_repository.h"
#include "util/clock.h"

namespace vendara {

namespace {
// Serves the tax settings, the cart's total, the sales book and the tax totals, each through a
// TaxRepository made for that one call, so no tax state is kept in the facade. The reads and the
// product's tax category use stores_source_ when it is set and pool otherwise; the rate and the
// price options are written through pool. Writes pass a guard, put their new values on the trail
// and return what finish() gives back.
TaxRepository tax_store(const std::shared_ptr<ConnectionSource>& source, const Logger& logger,
                        const std::shared_ptr<SimpleCache>& cache, const std::string& engine) {
    return TaxRepository(source, logger, cache, engine);
}
}  // namespace

TaxSettings DatabaseManager::get_tax_settings() {
    // The settings are asked for as of today, because rates carry a starting date.
    return tax_store(stores_source_ ? stores_source_ : pool, logger, cache, engine).get_tax_settings(today_ymd());
}

Result DatabaseManager::set_tax_rate(const std::string& clave, double alicuota, const std::string& vigente_desde) {
    auto g = guard(perm::config_cambiar, "Alícuota " + clave);
    if (!g) return g.refusal();
    g.after(pynum_text(alicuota) + " % desde " + vigente_desde);
    Result r = g.finish(tax_store(pool, logger, cache, engine).set_tax_rate(clave, alicuota, vigente_desde));
    // A new rate can change totals already on screen, so listeners are told once it is saved.
    if (r.ok) changes_.notify({StoreChangeKind::Configuration});
    return r;
}

Result DatabaseManager::set_tax_options(bool precios_incluyen_iva, char categoria_defecto) {
    auto g = guard(perm::config_cambiar, "Opciones de IVA");
    if (!g) return g.refusal();
    // The trail reads, for true and 'G', "precios con IVA, categoría G".
    g.after(std::string(precios_incluyen_iva ? "precios con IVA" : "precios sin IVA") + ", categoría " +
            std::string(1, categoria_defecto));
    Result r = g.finish(tax_store(pool, logger, cache, engine).set_tax_options(precios_incluyen_iva, categoria_defecto));
    if (r.ok) changes_.notify({StoreChangeKind::Configuration});
    return r;
}

Result DatabaseManager::set_product_tax_category(int64_t producto_id, char categoria) {
    auto g = guard(perm::productos_editar, "Producto " + std::to_string(producto_id));
    if (!g) return g.refusal();
    // The std::string is needed: adding a char to a bare literal would move its pointer instead of
    // appending the letter.
    g.after(std::string("IVA ") + categoria);
    return g.finish(tax_store(stores_source_ ? stores_source_ : pool, logger, cache, engine)
                        .set_product_tax_category(producto_id, categoria));
}

double DatabaseManager::sale_total_due(const std::vector<SaleLine>& items) {
    // The cart is priced with today's date, so a rate that starts tomorrow does not count yet.
    return tax_store(stores_source_ ? stores_source_ : pool, logger, cache, engine).sale_total_due(items, today_ymd());
}

SalesBook DatabaseManager::get_sales_book(int anio, int mes, bool resumen_diario) {
    // own_sales_only() goes along as the last argument, so a cashier limited to their own sales
    // gets a book of those alone.
    return tax_store(stores_source_ ? stores_source_ : pool, logger, cache, engine)
        .get_sales_book(anio, mes, resumen_diario, own_sales_only());
}

std::vector<DailyTaxTotals> DatabaseManager::get_tax_totals_by_day(const std::string& desde, const std::string& hasta) {
    // A seller who may not see the other cashiers' sales gets the IVA of their own.
    return tax_store(stores_source_ ? stores_source_ : pool, logger, cache, engine)
        .get_tax_totals_by_day(desde, hasta, own_sales_only());
}

DailyTaxTotals DatabaseManager::get_session_tax_totals(int64_t sesion_id) {
    return tax_store(stores_source_ ? stores_source_ : pool, logger, cache, engine).get_session_tax_totals(sesion_id);
}

}  // namespace vendara
