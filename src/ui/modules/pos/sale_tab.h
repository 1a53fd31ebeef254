#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "models/cart_line.h"

namespace vendara::ui {

// The client text of a tab that has no client.
inline constexpr const char* VENTA_GENERAL = "Venta General";

// One open sale of the terminal.
struct SaleTab {
    int64_t id = 1;
    std::vector<CartLine> carrito;
    std::string tipo_pago = "Contado";
    std::string metodo_pago = "Efectivo";
    std::string cliente = VENTA_GENERAL;
    std::optional<int64_t> mesa_id;
    std::optional<int64_t> orden_id;
    // The code of a charge whose outcome the store could not confirm: the next charge of this tab
    // sends it, so a sale that did get stored is answered as stored instead of being stored twice.
    std::optional<std::string> codigo_pendiente;

    bool has_client() const { return cliente != VENTA_GENERAL; }
    // Only a tab with something in it is worth keeping across a restart.
    bool worth_parking() const { return !carrito.empty() || has_client(); }
};

// The tab as the parked JSON object, keys in the order the parked record keeps them.
nlohmann::ordered_json tab_to_json(const SaleTab& tab);
// The parked text (Python-style separators and \u escapes).
std::string tab_to_parked_text(const SaleTab& tab);
// Reads any valid JSON with the tab's keys; throws std::exception on anything else.
SaleTab tab_from_parked_text(const std::string& text);

// The tab-bar label: "Venta #3", or the client's name (after its last " - ") cut to 12 characters
// plus "..".
std::string tab_label(const SaleTab& tab);
// The client id of a client text "12 - Ana": the whole number before the first " - ".
std::optional<int64_t> client_id_of(const std::string& cliente);

// The confirmation summary of the checkout.
std::string sale_summary(const std::vector<CartLine>& lines, double total, bool credito,
                         const std::optional<std::string>& mesa_label);

}  // namespace vendara::ui
