#pragma once
#include <optional>
#include <string>
#include <vector>

#include "records/sale.h"
#include "records/tax.h"
#include "repositories/base_repository.h"

namespace vendara {

// IVA: the configured rates, the price mode, the sales book and the tax totals of a period.
class TaxRepository : public BaseRepository {
public:
    using BaseRepository::BaseRepository;

    // Throws DbError.
    TaxSettings get_tax_settings(const std::string& today);
    // Adds a rate for `clave` (iva_general, iva_reducida, iva_adicional) from `vigente_desde`;
    // a rate already configured for that same day is replaced.
    Result set_tax_rate(const std::string& clave, double alicuota, const std::string& vigente_desde);
    Result set_tax_options(bool precios_incluyen_iva, char categoria_defecto);
    // The product's category, with exento_iva kept in step for readers that know only the flag.
    Result set_product_tax_category(int64_t producto_id, char categoria);
    // What the cart charges: each line's stored total with the tax on top where prices do not
    // hold it. Throws DbError.
    double sale_total_due(const std::vector<SaleLine>& items, const std::string& today);
    // The sales book of a month: one row per sale and per void, or, with `resumen_diario`, the
    // day's sales to final consumers (no client, the walk-in client, or a client without a
    // document) in one row per day; of one cashier's sales only when `usuario_id` is given.
    // Throws DbError.
    SalesBook get_sales_book(int anio, int mes, bool resumen_diario, std::optional<int64_t> usuario_id = std::nullopt);
    // Per day from `desde` to `hasta` (inclusive), then the period's total last; of one
    // cashier's sales (and their voids) only when `usuario_id` is given. Throws DbError.
    std::vector<DailyTaxTotals> get_tax_totals_by_day(const std::string& desde, const std::string& hasta,
                                                      std::optional<int64_t> usuario_id = std::nullopt);
    // The session's figures (its sales, and voids booked to it). Throws DbError.
    DailyTaxTotals get_session_tax_totals(int64_t sesion_id);
};

}  // namespace vendara
