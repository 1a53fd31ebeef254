/*
 * Fetches rate pages over http_get and turns their JSON into Monitor values. Both public queries
 * build an encoded path, pass it to get, which returns a JSON object or throws, and hand the
 * monitor objects to monitor_from_json. Transport, status and JSON errors all become
 * RateSourceError, so callers have one type to catch. An unusable price is no error: it leaves
 * that monitor's price empty.
 */
#include "rates/rate_monitor.h"

#include <cmath>
#include <cstdlib>

#include "rates/http_client.h"
#include "util/strings.h"

namespace vendara {

namespace {

std::optional<double> price_of(const nlohmann::json& j) {
    if (j.is_number()) {
        double v = j.get<double>();
        if (std::isfinite(v)) return v;
        return std::nullopt;
    }
    if (j.is_string()) {
        std::string text = trim(j.get<std::string>());
        if (text.empty()) return std::nullopt;
        char* end = nullptr;
        double v = std::strtod(text.c_str(), &end);
        // The whole text must be a number: "36.5 Bs" leaves characters over and gives no price.
        // strtod also accepts "inf" and "nan", which isfinite turns away.
        if (end == text.c_str() + text.size() && std::isfinite(v)) return v;
    }
    return std::nullopt;
}

std::string text_of(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

}  // namespace

Monitor monitor_from_json(const nlohmann::json& j) {
    // The order matters: operator[] on a const object may only be used for a key that exists, so
    // contains is asked first.
    if (!j.is_object() || !j.contains("key") || !j["key"].is_string()) {
        throw RateSourceError("Monitor sin clave en la respuesta del servicio de tasas");
    }
    Monitor m;
    m.key = j["key"].get<std::string>();
    m.title = text_of(j, "title");
    if (auto it = j.find("price"); it != j.end()) m.price = price_of(*it);
    return m;
}

RateMonitorClient::RateMonitorClient(std::string base_url, std::chrono::milliseconds timeout)
    : base_url_(std::move(base_url)), timeout_(timeout) {
    while (!base_url_.empty() && base_url_.back() == '/') base_url_.pop_back();
}

nlohmann::json RateMonitorClient::get(const std::string& path) const {
    HttpOptions options;
    options.connect_timeout = timeout_;
    // The total limit includes connecting, so a slow connection leaves less time for the body, not
    // a second full timeout.
    options.total_timeout = timeout_;
    const std::string url = base_url_ + path;
    HttpResponse response;
    try {
        response = http_get(url, options);
    } catch (const HttpError& e) {
        throw RateSourceError(e.what());
    }
    if (response.status != 200) {
        throw RateSourceError("HTTP " + std::to_string(response.status) + " en " + url);
    }
    try {
        nlohmann::json body = parse_json_body(response);
        // RateSourceError is not a JSON exception, so the catch below lets this one through with
        // its own message.
        if (!body.is_object()) throw RateSourceError("Respuesta sin objeto JSON en " + url);
        return body;
    } catch (const nlohmann::json::exception& e) {
        throw RateSourceError(std::string("JSON inválido en ") + url + ": " + e.what());
    }
}

std::vector<Monitor> RateMonitorClient::get_monitors(const std::string& page) const {
    nlohmann::json body = get("/api/v1/pages/" + url_segment(page) + "/monitors");
    auto it = body.find("monitors");
    if (it == body.end() || !it->is_array()) throw RateSourceError("La página " + page + " no trae \"monitors\"");
    std::vector<Monitor> monitors;
    monitors.reserve(it->size());
    // One entry without a text "key" throws and discards the whole list.
    for (const auto& item : *it) monitors.push_back(monitor_from_json(item));
    return monitors;
}

Monitor RateMonitorClient::get_monitor(const std::string& page, const std::string& key) const {
    // Both parts are encoded, so a slash in a key becomes "%2F" and does not add a path level.
    nlohmann::json body = get("/api/v1/pages/" + url_segment(page) + "/monitors/" + url_segment(key));
    auto it = body.find("monitor");
    // Only absence is tested here; a null or other non-object value is refused by
    // monitor_from_json.
    if (it == body.end()) throw RateSourceError("La página " + page + " no trae \"monitor\"");
    return monitor_from_json(*it);
}

}  // namespace vendara
