#pragma once
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modules/pos/park_writer.h"
#include "modules/pos/sale_tab.h"

namespace vendara {
class AuthSystem;
class DatabaseManager;
}  // namespace vendara

namespace vendara::ui {

// The terminal's open sales and which one is in front, kept across restarts: every tab worth
// keeping is parked in the store for the logged-in user after its changes (coalesced by
// ParkWriter: at most one write per window, the rest on flush_parked()), and the parked tabs
// come back when the terminal opens. There is always at least one tab once ensure_one() ran.
class OpenSales {
public:
    OpenSales(DatabaseManager& db, AuthSystem& auth);

    const std::vector<std::unique_ptr<SaleTab>>& all() const { return tabs_; }
    int size() const { return static_cast<int>(tabs_.size()); }
    int active_index() const { return active_; }
    SaleTab* active() const;
    SaleTab& at(int index) const { return *tabs_[static_cast<size_t>(index)]; }
    void set_active(int index) { active_ = index; }
    int index_of(const SaleTab* tab) const;
    // The tab that charges this restaurant order, or -1.
    int index_of_order(int64_t orden_id) const;

    // The method a new tab starts with (the first active one, else "Efectivo").
    void set_default_method(std::string metodo) { default_method_ = std::move(metodo); }
    std::unique_ptr<SaleTab> make_tab(int64_t id) const;
    int64_t next_id() const;
    // Appends a tab; returns its index.
    int add(std::unique_ptr<SaleTab> tab);
    // Drops the tab and its parked copy. The tab in front stays in front when another closes;
    // closing the last tab leaves a fresh "Venta #1".
    void close(int index);
    void ensure_one();

    // Parks the tab (or forgets its parked copy when nothing in it is worth keeping): written at
    // once when nothing was written for a window, else with the window's other changes.
    void park(const SaleTab& tab);
    // Writes every change that waits, now.
    void flush_parked() { parked_.flush(); }
    // Writes what waits once its window has passed; true while something still waits.
    bool write_parked_if_due() { return parked_.write_if_due(); }
    std::chrono::milliseconds parked_due_in() const { return parked_.until_due(); }
    // Replaces the tabs with the user's parked ones; unreadable or repeated ones drop them all.
    void restore();
    // The restored lines that no longer fit the stock (or whose product is gone), said once; each
    // line's stock is brought up to date. Empty when every line fits.
    QString restored_stock_warning();

    std::optional<int64_t> user_id() const;

private:
    DatabaseManager& db_;
    AuthSystem& auth_;
    std::vector<std::unique_ptr<SaleTab>> tabs_;
    int active_ = -1;
    std::string default_method_ = "Efectivo";
    ParkWriter parked_;
};

}  // namespace vendara::ui
