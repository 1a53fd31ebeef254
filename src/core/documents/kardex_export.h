#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "records/product.h"
#include "records/stock_movement.h"

namespace vendara {

// A product's movements as a file for a spreadsheet: date, kind (in words), quantity, resulting
// stock, unit cost, reference, user and reason. The CSV is UTF-8 with a byte-order mark,
// semicolon separated, decimal commas; both are written to a temporary name and moved into place.
// Without `with_costs` (for someone who may not see costs) the unit cost column is left out.
// Throw std::runtime_error when the file cannot be written.
void write_kardex_csv(const std::string& producto, const std::vector<StockMovement>& moves,
                      const std::filesystem::path& out, bool with_costs = true);
void write_kardex_xlsx(const std::string& producto, const std::vector<StockMovement>& moves,
                       const std::filesystem::path& out, bool with_costs = true);

// The low-stock list as a purchase list: code, product, stock, minimum and the quantity to buy
// to bring each back to twice its minimum (the default where it has none), with each one's cost
// and what buying it costs unless `with_costs` is false; CSV as above.
void write_purchase_list_csv(const std::vector<Product>& products, double default_minimum,
                             const std::filesystem::path& out, bool with_costs = true);

}  // namespace vendara
