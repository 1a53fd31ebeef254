/*
 * Takes the two service addresses from the settings and falls back to the default for one that is
 * missing, empty or not text. The timeout is not read and keeps its default.
 */
#include "rates/rate_settings.h"

namespace vendara {

namespace {
std::string text_or(const nlohmann::json& settings, const char* key, const char* fallback) {
    if (settings.is_object()) {
        auto it = settings.find(key);
        if (it != settings.end() && it->is_string() && !it->get<std::string>().empty()) {
            std::string url = it->get<std::string>();
            while (!url.empty() && url.back() == '/') url.pop_back();
            // Checked again after stripping: an address of "/" alone ends up empty and takes the
            // fallback.
            if (!url.empty()) return url;
        }
    }
    return fallback;
}
}  // namespace

RateSettings RateSettings::from_settings(const nlohmann::json& settings) {
    RateSettings s;
    s.rate_monitor_url = text_or(settings, KEY_MONITOR_URL, DEFAULT_MONITOR_URL);
    s.dollar_api_url = text_or(settings, KEY_DOLLAR_API_URL, DEFAULT_DOLLAR_API_URL);
    return s;
}

}  // namespace vendara
