#pragma once
#include <QPushButton>
#include <functional>
#include <optional>
#include <vector>

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

// The inventory's "Stock" button: adjusting the chosen product, a count, the chosen product's
// kardex and the low-stock list. `picked` gives the products chosen in the table; `changed` is
// called after a stock change was stored.
QPushButton* make_stock_menu_button(QWidget* parent, DatabaseManager& db, std::function<std::vector<int64_t>()> picked,
                                    std::function<void()> changed);

// The kardex of a product, over `parent`.
void open_kardex(QWidget* parent, DatabaseManager& db, int64_t producto_id);

}  // namespace vendara::ui
