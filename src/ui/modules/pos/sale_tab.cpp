/*
 * Turns an open sale into JSON text and back, and makes the texts shown for it: the tab label and
 * the checkout summary. tab_to_json and tab_from_parked_text mirror each other, so a key added to
 * one must be added to the other. Lengths are counted in characters after decoding the UTF-8, not
 * in bytes.
 */
#include "modules/pos/sale_tab.h"

#include <cmath>
#include <stdexcept>

#include "util/json_py.h"
#include "util/money.h"
#include "util/strings.h"

namespace vendara::ui {

namespace {

// Keeps whole quantities whole: 3 is written as 3, not 3.0, and number_value reads it back as the
// same kind.
nlohmann::ordered_json number_json(const Value& v) {
    if (v.is_int()) return v.as_int();
    return v.as_double();
}

// A JSON number as a quantity of the same kind; anything else is refused.
Value number_value(const nlohmann::ordered_json& j, const char* key) {
    if (j.is_number_integer() || j.is_number_unsigned()) return Value(j.get<int64_t>());
    if (j.is_number_float()) return Value(j.get<double>());
    throw std::runtime_error(std::string("'") + key + "' no es un número");
}

// The key has to be present, as at() throws without it; only an explicit null means no id.
std::optional<int64_t> optional_id(const nlohmann::ordered_json& obj, const char* key) {
    const auto& j = obj.at(key);
    if (j.is_null()) return std::nullopt;
    return j.get<int64_t>();
}

size_t utf8_length(const std::string& s) { return utf8_decode(s).size(); }

// Cutting decoded characters never splits one: the two bytes of "ñ" stay together.
std::string utf8_prefix(const std::string& s, size_t n) {
    std::u32string cps = utf8_decode(s);
    if (cps.size() > n) cps.resize(n);
    return utf8_encode(cps);
}

}  // namespace

nlohmann::ordered_json tab_to_json(const SaleTab& tab) {
    nlohmann::ordered_json lines = nlohmann::ordered_json::array();
    for (const auto& l : tab.carrito) {
        nlohmann::ordered_json o;
        o["id"] = l.id;
        o["nombre"] = l.nombre;
        o["precio"] = l.precio;
        o["cantidad"] = number_json(l.cantidad);
        o["max_stock"] = number_json(l.max_stock);
        o["unidad"] = l.unidad;
        lines.push_back(std::move(o));
    }
    nlohmann::ordered_json o;
    o["id"] = tab.id;
    o["carrito"] = std::move(lines);
    o["tipo_pago"] = tab.tipo_pago;
    o["metodo_pago"] = tab.metodo_pago;
    o["cliente"] = tab.cliente;
    // An absent id is written as null instead of being left out, because optional_id expects the
    // key.
    o["mesa_id"] = tab.mesa_id ? nlohmann::ordered_json(*tab.mesa_id) : nlohmann::ordered_json(nullptr);
    o["orden_id"] = tab.orden_id ? nlohmann::ordered_json(*tab.orden_id) : nlohmann::ordered_json(nullptr);
    return o;
}

std::string tab_to_parked_text(const SaleTab& tab) { return dump_py(tab_to_json(tab)); }

// The tab is returned only once every key has been read; a bad line throws and nothing of the sale
// is handed back. Extra keys are ignored.
SaleTab tab_from_parked_text(const std::string& text) {
    auto j = nlohmann::ordered_json::parse(text);
    SaleTab tab;
    tab.id = j.at("id").get<int64_t>();
    tab.tipo_pago = j.at("tipo_pago").get<std::string>();
    tab.metodo_pago = j.at("metodo_pago").get<std::string>();
    tab.cliente = j.at("cliente").get<std::string>();
    tab.mesa_id = optional_id(j, "mesa_id");
    tab.orden_id = optional_id(j, "orden_id");
    for (const auto& o : j.at("carrito")) {
        CartLine l;
        l.id = o.at("id").get<int64_t>();
        l.nombre = o.at("nombre").get<std::string>();
        l.precio = o.at("precio").get<double>();
        l.cantidad = number_value(o.at("cantidad"), "cantidad");
        l.max_stock = number_value(o.at("max_stock"), "max_stock");
        l.unidad = o.at("unidad").get<std::string>();
        tab.carrito.push_back(std::move(l));
    }
    return tab;
}

std::string tab_label(const SaleTab& tab) {
    if (!tab.has_client()) return "Venta #" + std::to_string(tab.id);
    std::string name = tab.cliente;
    auto pos = name.rfind(" - ");
    // Uses the last separator, while client_id_of uses the first: "7 - Taller - Norte" is labelled
    // "Norte" and has id 7.
    if (pos != std::string::npos) name = name.substr(pos + 3);
    // "Panadería Central" becomes "Panadería Ce..".
    if (utf8_length(name) > 12) name = utf8_prefix(name, 12) + "..";
    return name;
}

std::optional<int64_t> client_id_of(const std::string& cliente) {
    auto pos = cliente.find(" - ");
    if (pos == std::string::npos) return std::nullopt;
    std::string head = trim(cliente.substr(0, pos));
    if (head.empty()) return std::nullopt;
    size_t i = (head[0] == '-' || head[0] == '+') ? 1 : 0;
    if (i == head.size()) return std::nullopt;
    // Checked by hand because stoll would stop at the first other character and read "12abc" as
    // 12. One leading sign is allowed, but not alone.
    for (size_t k = i; k < head.size(); ++k)
        if (head[k] < '0' || head[k] > '9') return std::nullopt;
    try {
        return std::stoll(head);
    } catch (const std::exception&) {
        // A number too large for the type makes stoll throw, and counts as no id.
        return std::nullopt;
    }
}

// The total is printed as given, not added up from the lines, so the caller must pass one that
// matches them.
std::string sale_summary(const std::vector<CartLine>& lines, double total, bool credito,
                         const std::optional<std::string>& mesa_label) {
    const std::string rule(30, '=');
    std::string s = "Resumen de Venta\n" + rule + "\n";
    for (const auto& l : lines)
        s += utf8_prefix(l.nombre, 20) + " x " + quantity_text(l.cantidad) + " : " +
             format_currency(l.quantity() * l.precio) + "\n";
    s += rule + "\nTOTAL A PAGAR: " + format_currency(total) + "\n";
    if (credito) s += "TIPO: VENTA A CRÉDITO\n";
    if (mesa_label) s += "UBICACIÓN: Mesa " + *mesa_label + "\n";
    return s;
}

}  // namespace vendara::ui
