#pragma once
#include <cstdint>
#include <string>

#include "db/value.h"
#include "records/product.h"
#include "repositories/base_repository.h"
#include "services/base_service.h"

namespace vendara {

// Catalogue figures, the guarded stock adjustment and the availability check.
class InventoryService : public BaseService {
public:
    using BaseService::BaseService;
    static constexpr double LOW_STOCK_THRESHOLD = 5.0;

    // Never throws: a failed read gives zeros.
    InventoryKpis get_inventory_kpis();
    // Positive adds, negative removes; a result below zero is refused and nothing changes.
    Result adjust_stock(int64_t product_id, double quantity, const std::string& reason = "Ajuste manual");
    bool validate_stock_availability(int64_t product_id, double required_qty);
};

}  // namespace vendara
