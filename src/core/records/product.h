#pragma once
#include <cstdint>

#include "db/value.h"

namespace vendara {

// The catalogue figures of the inventory view.
struct InventoryKpis {
    int64_t total_items = 0;
    double inventory_value = 0;  // sum of purchase price x stock, 2 decimals
    int64_t low_stock_count = 0;
    Rows low_stock_items;        // product rows whose stock is below the low-stock threshold
};

}  // namespace vendara
