#pragma once
#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

namespace vendara {

// Where the rates come from. Both addresses are settings.json keys; a missing or empty dollar
// service address keeps its default, a missing or empty rate-page address leaves that service out.
struct RateSettings {
    static constexpr const char* KEY_MONITOR_URL = "rate_monitor_url";
    static constexpr const char* KEY_DOLLAR_API_URL = "dollar_api_url";
    static constexpr const char* DEFAULT_MONITOR_URL = "";
    static constexpr const char* DEFAULT_DOLLAR_API_URL = "https://ve.dolarapi.com";

    // The rate-page service (docs/rate_api.md), asked only when set.
    std::string rate_monitor_url = DEFAULT_MONITOR_URL;
    // The dollar web service: official dollar and euro, parallel dollar.
    std::string dollar_api_url = DEFAULT_DOLLAR_API_URL;
    // Every request to either service is bounded by this limit.
    std::chrono::milliseconds timeout{5000};

    bool has_rate_monitor() const { return !rate_monitor_url.empty(); }

    // Reads the two keys from the parsed settings.json object (anything else gives the defaults).
    static RateSettings from_settings(const nlohmann::json& settings);
};

}  // namespace vendara
