/*
 * Keeps the list of sale tabs in memory and mirrors it to the store under the pair of user and tab
 * id. Changes go through park to the ParkWriter, which calls back into the two lambdas of the
 * constructor when it is time to write. Without a logged-in user the tabs still work but nothing
 * is stored or read. restore may leave the list empty and does not move the active index, so
 * ensure_one and set_active belong after it.
 */
#include "modules/pos/open_sales.h"

#include <QStringList>
#include <algorithm>
#include <map>
#include <stdexcept>

#include "auth.h"
#include "database_manager.h"
#include "support/text.h"
#include "util/pynum.h"

namespace vendara::ui {

namespace {

// Order lines of a dining table carry no stock of their own.
constexpr double kRestaurantStock = 9999;

// One write of a parked copy; a store that refuses or fails is logged, never thrown at the operator.
template <class F>
bool write_parked(DatabaseManager& db, F&& write) {
    // The false result makes ParkWriter keep the change and try it again at a later write, so an
    // exception has to end here and become false too.
    try {
        if (write()) return true;
        db.logger.error("Error persistiendo venta: la base de datos no aceptó el cambio");
    } catch (const std::exception& e) {
        db.logger.error(std::string("Error persistiendo venta: ") + e.what());
    }
    return false;
}

}  // namespace

// The two callbacks hold `this`, so the object must stay at its address for as long as it lives.
OpenSales::OpenSales(DatabaseManager& db, AuthSystem& auth)
    : db_(db),
      auth_(auth),
      parked_(
          [this](int64_t uid, int64_t tab, const std::string& text) {
              return write_parked(db_, [&] { return db_.save_temp_cart(uid, std::to_string(tab), text); });
          },
          [this](int64_t uid, int64_t tab) {
              return write_parked(db_, [&] { return db_.delete_temp_cart(uid, std::to_string(tab)); });
          }) {}

std::optional<int64_t> OpenSales::user_id() const {
    if (!auth_.current_user) return std::nullopt;
    return auth_.current_user->id;
}

// Null while no tab has been put in front, since the index starts at -1, or when the index lies
// outside the list.
SaleTab* OpenSales::active() const {
    if (active_ < 0 || active_ >= size()) return nullptr;
    return tabs_[static_cast<size_t>(active_)].get();
}

int OpenSales::index_of(const SaleTab* tab) const {
    for (int i = 0; i < size(); ++i)
        if (tabs_[static_cast<size_t>(i)].get() == tab) return i;
    return -1;
}

int OpenSales::index_of_order(int64_t orden_id) const {
    for (int i = 0; i < size(); ++i)
        if (tabs_[static_cast<size_t>(i)]->orden_id == orden_id) return i;
    return -1;
}

std::unique_ptr<SaleTab> OpenSales::make_tab(int64_t id) const {
    auto tab = std::make_unique<SaleTab>();
    tab->id = id;
    tab->metodo_pago = default_method_;
    return tab;
}

// One above the highest open id, gaps left alone: with tabs 1, 2 and 5 the next is 6. The id is
// the key of the parked copy, so two open tabs must not share one.
int64_t OpenSales::next_id() const {
    int64_t top = 0;
    for (const auto& t : tabs_) top = std::max(top, t->id);
    return top + 1;
}

int OpenSales::add(std::unique_ptr<SaleTab> tab) {
    tabs_.push_back(std::move(tab));
    return size() - 1;
}

void OpenSales::close(int index) {
    if (index < 0 || index >= size()) return;
    if (auto uid = user_id()) {
        const int64_t tab_id = tabs_[static_cast<size_t>(index)]->id;
        // What waits is dropped before the delete; otherwise a later write would bring the closed
        // sale's copy back.
        parked_.drop(*uid, tab_id);
        db_.delete_temp_cart(*uid, std::to_string(tab_id));
    }
    const bool was_active = index == active_;
    tabs_.erase(tabs_.begin() + index);
    if (tabs_.empty()) {
        tabs_.push_back(make_tab(1));
        active_ = 0;
        return;
    }
    // Closing a tab left of the active one keeps the same sale in front of the operator.
    if (!was_active && index < active_) --active_;
    // When the active tab itself closes, its right neighbour slides into the same index; closing
    // the last of three moves the front from 2 to 1.
    if (active_ >= size()) active_ = size() - 1;
}

void OpenSales::ensure_one() {
    if (tabs_.empty()) tabs_.push_back(make_tab(1));
}

void OpenSales::park(const SaleTab& tab) {
    auto uid = user_id();
    if (!uid) return;
    try {
        // A tab with nothing worth keeping is passed as nullopt, which makes ParkWriter remove its
        // stored copy instead of saving an empty one.
        parked_.change(*uid, tab.id,
                       tab.worth_parking() ? std::optional<std::string>(tab_to_parked_text(tab)) : std::nullopt);
    } catch (const std::exception& e) {
        db_.logger.error(std::string("Error persistiendo venta: ") + e.what());
    }
}

void OpenSales::restore() {
    parked_.flush();  // what waits belongs to the tabs being replaced
    auto uid = user_id();
    if (!uid) return;
    std::vector<std::unique_ptr<SaleTab>> restored;
    // All or nothing: the tabs are gathered aside, and one exception or repeated id discards the
    // whole set while the stored copies stay untouched.
    try {
        std::map<int64_t, std::string> stored;
        for (const auto& [tab_id, text] : db_.get_temp_carts(*uid)) {
            (void)tab_id;
            // The tab's id comes from the parked text itself, not from the key it was stored
            // under.
            auto tab = std::make_unique<SaleTab>(tab_from_parked_text(text));
            stored[tab->id] = text;
            for (const auto& other : restored)
                if (other->id == tab->id) throw std::runtime_error("pestaña repetida " + std::to_string(tab->id));
            restored.push_back(std::move(tab));
        }
        // Reached only when every copy was read, because ParkWriter takes a tab missing from this
        // map as having no copy in the store.
        parked_.known(*uid, stored);
    } catch (const std::exception& e) {
        db_.logger.error(std::string("Error cargando ventas recuperadas: ") + e.what());
        restored.clear();
    }
    tabs_ = std::move(restored);
}

// Goes over the tabs twice: first to collect the product ids for a single stock query, then to
// compare each line with the answer. Lines at or above the dining-table stock are left out both
// times. Quantities are not changed here, only reported.
QString OpenSales::restored_stock_warning() {
    std::vector<int64_t> ids;
    for (const auto& tab : tabs_)
        for (const CartLine& line : tab->carrito)
            if (line.max_stock.as_double() < kRestaurantStock) ids.push_back(line.id);
    if (ids.empty()) return QString();
    std::map<int64_t, double> stock;
    try {
        stock = db_.get_stocks(ids);
    } catch (const std::exception& e) {
        // A failed query leaves the lines with the stock they were parked with and gives no
        // warning; only the log tells.
        db_.logger.error(std::string("Error al revisar el stock de las ventas recuperadas: ") + e.what());
        return QString();
    }
    QStringList short_lines;
    for (auto& tab : tabs_) {
        for (CartLine& line : tab->carrito) {
            if (line.max_stock.as_double() >= kRestaurantStock) continue;
            auto it = stock.find(line.id);
            if (it == stock.end()) {
                short_lines << QString::fromUtf8("• Venta #%1: %2 ya no existe en el inventario")
                                   .arg(tab->id)
                                   .arg(qs(line.nombre));
                continue;
            }
            // Updated even when the line fits, since step_quantity checks against this value. A
            // line of 5 with 3 left is then reported but keeps its 5.
            line.max_stock = Value(it->second);
            if (line.quantity() > it->second + 1e-9)
                short_lines << QString::fromUtf8("• Venta #%1: %2 (%3 en el carrito, quedan %4)")
                                   .arg(tab->id)
                                   .arg(qs(line.nombre), qs(quantity_text(line.cantidad)), qs(pynum(it->second)));
        }
    }
    if (short_lines.isEmpty()) return QString();
    return "Estas ventas recuperadas tienen productos que ya no alcanzan en el inventario:\n\n" +
           short_lines.join("\n") + "\n\nAjuste las cantidades antes de cobrar.";
}

}  // namespace vendara::ui
