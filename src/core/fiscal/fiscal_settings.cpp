/*
 * Converts the fiscal settings between JSON and FiscalSettings, and derives from them the serial
 * line, the payment slot and the driver. Reading is lenient: a missing or wrongly typed field
 * keeps its default instead of failing the whole section.
 */
#include "fiscal/fiscal_settings.h"

namespace vendara::fiscal {

SerialSettings FiscalSettings::serial() const {
    SerialSettings s;
    s.port = port;
    s.baud = baud;
    // A parity set explicitly wins; otherwise HKA gets even and any other protocol none.
    s.parity = parity.value_or(protocol == Protocol::Hka ? Parity::Even : Parity::None);
    s.rts_cts = rts_cts.value_or(false);
    return s;
}

// A listed slot counts only from 1 to the model's payment_slots; outside that range the method is
// treated as unlisted. With 10 slots, a method set to 12 goes to the first foreign slot for
// dollars, or to slot 1 if the model has none.
int FiscalSettings::slot_for(const std::string& method, bool dollars) const {
    auto it = method_slots.find(method);
    ModelCaps c = caps();
    if (it != method_slots.end() && it->second >= 1 && it->second <= c.payment_slots) return it->second;
    if (dollars && c.first_foreign_slot > 0) return c.first_foreign_slot;
    return 1;
}

namespace {
std::string parity_name(Parity p) { return p == Parity::Even ? "even" : p == Parity::Odd ? "odd" : "none"; }
std::optional<Parity> parse_parity(const std::string& s) {
    if (s == "even" || s == "par") return Parity::Even;
    if (s == "odd" || s == "impar") return Parity::Odd;
    if (s == "none" || s == "ninguna") return Parity::None;
    return std::nullopt;
}
// The order must match the indexes of rate_bp: G is index 1, whose default is 1600.
constexpr const char* CATEGORY_KEYS[4] = {"E", "G", "R", "A"};
}  // namespace

FiscalSettings fiscal_settings_from_json(const nlohmann::json& j) {
    FiscalSettings s;
    if (!j.is_object()) return s;
    // An unknown protocol name becomes None, which makes enabled() false.
    if (j.contains("protocol") && j["protocol"].is_string()) s.protocol = parse_protocol(j["protocol"]).value_or(Protocol::None);
    if (j.contains("model") && j["model"].is_string()) s.model = j["model"];
    if (j.contains("port") && j["port"].is_string()) s.port = j["port"];
    if (j.contains("baud") && j["baud"].is_number_integer()) s.baud = j["baud"];
    // An unrecognised parity stays unset, so serial() chooses by protocol.
    if (j.contains("parity") && j["parity"].is_string()) s.parity = parse_parity(j["parity"]);
    if (j.contains("rts_cts") && j["rts_cts"].is_boolean()) s.rts_cts = j["rts_cts"].get<bool>();
    if (j.contains("rates") && j["rates"].is_object())
        for (int i = 0; i < 4; ++i)
            if (j["rates"].contains(CATEGORY_KEYS[i]) && j["rates"][CATEGORY_KEYS[i]].is_number_integer())
                s.rates.rate_bp[static_cast<size_t>(i)] = j["rates"][CATEGORY_KEYS[i]];
    // Slot numbers are stored unchecked, since slot_for tests the range against the model.
    if (j.contains("slots") && j["slots"].is_object())
        for (auto& [k, v] : j["slots"].items())
            if (v.is_number_integer()) s.method_slots[k] = v.get<int>();
    return s;
}

nlohmann::json fiscal_settings_to_json(const FiscalSettings& s) {
    nlohmann::json j = {{"protocol", protocol_name(s.protocol)}, {"port", s.port}, {"baud", s.baud}};
    // The model, parity and rts_cts are written only when set, so reading the section back keeps
    // them on their defaults.
    if (!s.model.empty()) j["model"] = s.model;
    if (s.parity) j["parity"] = parity_name(*s.parity);
    if (s.rts_cts) j["rts_cts"] = *s.rts_cts;
    nlohmann::json rates = nlohmann::json::object();
    for (int i = 0; i < 4; ++i) rates[CATEGORY_KEYS[i]] = s.rates.rate_bp[static_cast<size_t>(i)];
    j["rates"] = rates;
    nlohmann::json slot_map = nlohmann::json::object();
    for (const auto& [k, v] : s.method_slots) slot_map[k] = v;
    j["slots"] = slot_map;
    return j;
}

// Any protocol but Pnp gets the HKA driver, None included, so enabled() is what tells whether a
// machine is configured. Only the PnP driver takes the rates.
std::unique_ptr<FiscalDriver> make_driver(const FiscalSettings& s, Transport& t, Timing timing) {
    if (s.protocol == Protocol::Pnp) return make_pnp_driver(t, s.caps(), s.rates, timing);
    return make_hka_driver(t, s.caps(), timing);
}

}  // namespace vendara::fiscal
