#include "rates/usdt_service.h"

#include <cmath>
#include <exception>
#include <iostream>

#include "rates/http_client.h"
#include "rates/rate_monitor.h"
#include "util/strings.h"

namespace vendara {

namespace {

// A rate is only ever a positive, finite number of bolívares.
std::optional<double> positive(std::optional<double> v) {
    if (v && std::isfinite(*v) && *v > 0) return v;
    return std::nullopt;
}

std::optional<double> monitor_price(const RateSettings& settings, const char* page, const char* key) {
    RateMonitorClient client(settings.rate_monitor_url, settings.timeout);
    return positive(client.get_monitor(page, key).price);
}

std::optional<double> official(const RateSettings& settings, const char* key, const char* label) {
    try {
        return monitor_price(settings, rate_pages::BCV, key);
    } catch (const std::exception& e) {
        // One write, so a line from another thread cannot land in the middle of it.
        std::cout << (std::string("Error consultando ") + label + ": " + e.what() + "\n") << std::flush;
    }
    return std::nullopt;
}

}  // namespace

bool is_usdt_monitor(const std::string& key, const std::string& title) {
    const std::string k = to_lower(key);
    return k.find("binance") != std::string::npos || to_lower(title).find("binance") != std::string::npos ||
           k.find("usdt") != std::string::npos;
}

std::optional<double> USDTService::get_bcv(const RateSettings& settings) { return official(settings, "usd", "BCV"); }

std::optional<double> USDTService::get_euro(const RateSettings& settings) {
    return official(settings, "eur", "Euro BCV");
}

std::optional<double> USDTService::get_paralelo_promedio(const RateSettings& settings) {
    try {
        HttpOptions options;
        options.connect_timeout = settings.timeout;
        options.total_timeout = settings.timeout;
        HttpResponse response = http_get(settings.dollar_api_url + "/v1/dolares/paralelo", options);
        if (response.status != 200) return std::nullopt;
        nlohmann::json body = parse_json_body(response);
        if (!body.is_object() || !body.contains("promedio") || !body["promedio"].is_number()) return std::nullopt;
        return positive(body["promedio"].get<double>());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<double> USDTService::get_usdt(const RateSettings& settings) {
    static const char* const providers[] = {rate_pages::CRIPTODOLAR, rate_pages::EXCHANGEMONITOR, rate_pages::ALCAMBIO,
                                            rate_pages::ITALCAMBIO};
    RateMonitorClient client(settings.rate_monitor_url, settings.timeout);
    for (const char* page : providers) {
        std::vector<Monitor> monitors;
        try {
            monitors = client.get_monitors(page);
        } catch (const std::exception&) {
            continue;  // an unreachable page hands over to the next one
        }
        for (const Monitor& m : monitors) {
            if (!is_usdt_monitor(m.key, m.title)) continue;
            if (auto price = positive(m.price)) return price;
        }
    }
    return get_paralelo_promedio(settings);
}

ServiceRates USDTService::get_rates(const RateSettings& settings) {
    ServiceRates rates;
    rates.bcv = get_bcv(settings);
    rates.euro = get_euro(settings);
    rates.usdt = get_usdt(settings);
    return rates;
}

RateRecord get_rates(const RateSettings& settings) {
    ServiceRates service = USDTService::get_rates(settings);
    RateRecord record;
    record.bcv = service.bcv;
    record.euro = service.euro;
    record.usdt = service.usdt;
    try {
        record.paralelo = monitor_price(settings, rate_pages::ENPARALELOVZLA, "enparalelovzla");
    } catch (const std::exception&) {
        record.paralelo = std::nullopt;
    }
    return record;
}

}  // namespace vendara
