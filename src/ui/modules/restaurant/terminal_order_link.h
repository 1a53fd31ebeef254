#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/value.h"
#include "models/cart_line.h"
#include "records/restaurant.h"
#include "util/result.h"

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

// The restaurant's side of the sales terminal: which dining tables there are, the order a sale
// tab charges, keeping that order and the tab's cart in step, the kitchen hand-off and what
// becomes of the table once the sale is recorded. The terminal asks and shows the answers; the
// rules and the store calls live here, beside the rest of the restaurant.
class TerminalOrderLink {
public:
    explicit TerminalOrderLink(DatabaseManager& db);

    // Reads whether the restaurant module is on and, when it is, its tables. Read errors are
    // logged and leave the terminal without tables.
    void load();
    bool enabled() const { return enabled_; }
    bool has_tables() const { return enabled_ && !mesas_.empty(); }
    // "Mesa {numero}" for every table, in the store's order.
    QStringList table_texts() const;
    // "Mesa {numero}" of a known table; empty for any other id.
    QString table_text(int64_t mesa_id) const;
    // The table a "Mesa {numero}" (or bare "{numero}") text names.
    std::optional<int64_t> table_of(const QString& text) const;
    // A table's label for summaries and notes ("4" for "Mesa 4"): from `shown` (the selector's
    // text) when it names a table, else from the tables read at start, else from the store (a
    // table made after the terminal opened), else the id.
    std::string table_label(int64_t mesa_id, const QString& shown) const;

    // The order's stored lines as cart lines; restaurant lines carry no stock of their own
    // (9999). Throws DbError.
    std::vector<CartLine> order_lines(int64_t orden_id) const;
    // Writes the cart as the order's lines.
    Result save_order(int64_t orden_id, const std::vector<CartLine>& cart) const;
    // Takes the order's stored lines into `cart` when they differ from it (lines added from the
    // restaurant's order window); true when the cart changed. A read error is logged and
    // changes nothing.
    bool take_stored_lines(int64_t orden_id, std::vector<CartLine>& cart) const;

    // The open order of a table, if any. Throws DbError.
    std::optional<int64_t> open_order_of(int64_t mesa_id) const;
    // A new order for a table.
    OrdenResult start_order(int64_t mesa_id, int64_t usuario_id) const;
    // After the kitchen ticket: the order is being prepared.
    Result mark_in_preparation(int64_t orden_id) const;

private:
    DatabaseManager& db_;
    bool enabled_ = false;
    std::vector<Mesa> mesas_;
};

}  // namespace vendara::ui
