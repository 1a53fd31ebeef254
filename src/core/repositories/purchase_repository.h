#pragma once
#include <optional>
#include <string>
#include <vector>

#include "records/purchase.h"
#include "repositories/base_repository.h"
#include "util/result.h"

namespace vendara {

// Suppliers and the purchases made from them. A purchase raises each product's stock and moves
// its cost to the weighted average of what was there and what came, in dollars; a void takes the
// stock back out (only while it is still there) and undoes the average.
class PurchaseRepository : public BaseRepository {
public:
    using BaseRepository::BaseRepository;

    // Active suppliers (all with `todos`) whose name, RIF or contact holds `search`, by name. Throws DbError.
    std::vector<Supplier> get_suppliers(const std::string& search = "", bool todos = false);
    // Adds (id 0) or updates a supplier; the new or given id travels in `value`.
    ResultOf<int64_t> save_supplier(const Supplier& s);

    // The new purchase's id travels in `value`.
    ResultOf<int64_t> record_purchase(const PurchaseData& p, std::optional<int64_t> usuario_id);
    Result void_purchase(int64_t compra_id, const std::string& motivo, std::optional<int64_t> usuario_id);
    // Purchases recorded between the days (inclusive, "YYYY-MM-DD"), newest first. Throws DbError.
    std::vector<PurchaseSummary> get_purchases(const std::optional<std::string>& desde,
                                               const std::optional<std::string>& hasta,
                                               std::optional<int64_t> proveedor_id);
    // Throws DbError.
    std::optional<PurchaseDetail> get_purchase(int64_t compra_id);
};

// The product's cost after `cantidad` more came in at `costo_usd` each: the weighted average of
// the stock it had (none counted below zero) and the delivery, rounded to the cent.
double weighted_average_cost(double stock, double costo, double cantidad, double costo_usd);

}  // namespace vendara
