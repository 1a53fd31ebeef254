#pragma once
#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

namespace vendara {

// Where the rates come from. Both addresses are settings.json keys; missing or empty keys keep
// the defaults below.
struct RateSettings {
    static constexpr const char* KEY_MONITOR_URL = "rate_monitor_url";
    static constexpr const char* KEY_DOLLAR_API_URL = "dollar_api_url";
    static constexpr const char* DEFAULT_MONITOR_URL = "https://tasas.vendarapos.com";
    static constexpr const char* DEFAULT_DOLLAR_API_URL = "https://ve.dolarapi.com";

    std::string rate_monitor_url = DEFAULT_MONITOR_URL;  // the rate-page service (docs/rate_api.md)
    std::string dollar_api_url = DEFAULT_DOLLAR_API_URL;  // serves /v1/dolares/paralelo
    // Every request to either service is bounded by this limit.
    std::chrono::milliseconds timeout{5000};

    // Reads the two keys from the parsed settings.json object (anything else gives the defaults).
    static RateSettings from_settings(const nlohmann::json& settings);
};

}  // namespace vendara
