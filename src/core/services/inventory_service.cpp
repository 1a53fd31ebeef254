#include "services/inventory_service.h"

#include "db/fault.h"
#include "database_manager.h"
#include "util/money.h"
#include "util/pynum.h"

namespace vendara {

InventoryKpis InventoryService::get_inventory_kpis() {
    InventoryKpis k;
    try {
        // The engine adds up the whole catalogue and counts the low-stock products in one pass;
        // no product row travels (their list is get_low_stock_list, read when it is opened).
        auto totals = db_.products->get_catalogue_totals();
        k.total_items = totals.products;
        k.inventory_value = round_to(totals.value, 2);
        k.low_stock_count = totals.low_stock;
    } catch (const std::exception& e) {
        logger_.error(std::string("Error calculando KPIs de inventario: ") + e.what());
        return {};
    }
    return k;
}

Result InventoryService::adjust_stock(int64_t product_id, double quantity, const std::string& reason) {
    try {
        // One conditional statement instead of read-then-write: an adjustment made while a
        // terminal sells the same product keeps both changes.
        switch (db_.products->add_to_stock(product_id, quantity, {"", db_.session_user(), reason})) {
            case ProductRepository::AdjustOutcome::WouldGoNegative:
                return Result::failure("Error: El ajuste resultaría en un stock negativo.");
            case ProductRepository::AdjustOutcome::NoSuchProduct:
                return Result::failure(quantity < 0 ? "Error: El ajuste resultaría en un stock negativo."
                                                    : "Producto no encontrado");
            case ProductRepository::AdjustOutcome::Applied:
                break;
        }
        logger_.info("Ajuste de stock aplicado - ProdID: " + std::to_string(product_id) +
                     ", Cant: " + pynum(quantity) + ", Razón: " + reason);
        return Result::success("Stock actualizado correctamente");
    } catch (const std::exception& e) {
        logger_.error(std::string("Error procesando ajuste de stock: ") + e.what());
        return Result::failure(fault_message(e));
    }
}

bool InventoryService::validate_stock_availability(int64_t product_id, double required_qty) {
    try {
        return db_.products->get_stock(product_id) >= required_qty;
    } catch (const std::exception& e) {
        logger_.error(std::string("Error validando stock: ") + e.what());
        return false;
    }
}

}  // namespace vendara
