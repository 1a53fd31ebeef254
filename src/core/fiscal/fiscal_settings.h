#pragma once
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "fiscal/fiscal_driver.h"
#include "fiscal/transport.h"

namespace vendara::fiscal {

// The terminal's fiscal machine, as settings.json's "fiscal" section holds it. Protocol none:
// the terminal has no machine and its tickets say "Documento no fiscal".
struct FiscalSettings {
    Protocol protocol = Protocol::None;
    std::string model;  // empty: the family's default
    std::string port;
    int baud = 9600;
    // Each family's manual names its line: HKA even parity with RTS/CTS, PnP no parity.
    std::optional<Parity> parity;
    std::optional<bool> rts_cts;
    RateMap rates;
    // Payment method name → machine slot. Methods not listed go to slot 1 (bolívares) or to the
    // first foreign-currency slot (dollars).
    std::map<std::string, int> method_slots;

    bool enabled() const { return protocol != Protocol::None && !port.empty(); }
    SerialSettings serial() const;
    ModelCaps caps() const { return caps_for(protocol, model); }
    int slot_for(const std::string& method, bool dollars) const;
};

FiscalSettings fiscal_settings_from_json(const nlohmann::json& section);
nlohmann::json fiscal_settings_to_json(const FiscalSettings& s);

// The driver for these settings over `t`.
std::unique_ptr<FiscalDriver> make_driver(const FiscalSettings& s, Transport& t, Timing timing = {});

}  // namespace vendara::fiscal
