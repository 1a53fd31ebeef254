#pragma once
#include <string>

namespace vendara {

// The SQL condition "this product is low on stock" over the product row `alias`: its stock at
// or below its own minimum, or the business's default minimum where it has none. One rule for
// the list, the count on the dashboard and the inventory's figures.
inline std::string low_stock_condition(const std::string& alias = "p") {
    return "COALESCE(" + alias + ".producto_stock_total, 0) <= CASE WHEN COALESCE(" + alias +
           ".producto_stock_minimo, 0) > 0 THEN " + alias +
           ".producto_stock_minimo ELSE COALESCE((SELECT e.stock_minimo_defecto FROM empresa_config e WHERE "
           "e.empresa_config_id = 1), 5) END";
}

}  // namespace vendara
