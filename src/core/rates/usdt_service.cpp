/*
 * Gathers the bolívar rates from web sources and settles which source wins for each.
 * dollar_api_quote throws when an answer is unusable; official and the USDTService methods catch
 * that and turn it into the next source or an empty value. The free get_rates runs
 * USDTService::get_rates first and then adds the parallel dollar. The requests run one after
 * another, so the waits for slow sources add up.
 */
#include "rates/usdt_service.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <exception>
#include <iostream>

#include "rates/http_client.h"
#include "rates/rate_monitor.h"
#include "util/clock.h"
#include "util/strings.h"

namespace vendara {

namespace {

// A rate is only ever a positive, finite number of bolívares.
std::optional<double> positive(std::optional<double> v) {
    // NaN already fails the test against 0; isfinite is what stops an infinity.
    if (v && std::isfinite(*v) && *v > 0) return v;
    return std::nullopt;
}

std::optional<double> monitor_price(const RateSettings& settings, const char* page, const char* key) {
    RateMonitorClient client(settings.rate_monitor_url, settings.timeout);
    return positive(client.get_monitor(page, key).price);
}

void print_failure(const char* label, const std::string& why) {
    // One write, so a line from another thread cannot land in the middle of it.
    std::cout << (std::string("Error consultando ") + label + ": " + why + "\n") << std::flush;
}

// The dollar web service's path, then (when its address is set) the BCV page's monitor. Each
// failure is printed; a source that answers without a usable rate prints nothing.
std::optional<RateQuote> official(const RateSettings& settings, const char* path, const char* key,
                                  const char* label) {
    try {
        return dollar_api_quote(settings, path);
    } catch (const std::exception& e) {
        // No return here: after the message, control falls through to the rate page.
        print_failure(label, e.what());
    }
    if (!settings.has_rate_monitor()) return std::nullopt;
    try {
        // The page's price comes without a publication time, so fecha stays empty. An unusable
        // price leaves the try and ends in the empty return below.
        if (auto price = monitor_price(settings, rate_pages::BCV, key)) return RateQuote{*price, {}};
    } catch (const std::exception& e) {
        print_failure(label, e.what());
    }
    return std::nullopt;
}

}  // namespace

std::string iso_to_local(const std::string& iso) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
    // %n stores how many characters were read and does not add to the result, so 6 means that
    // every field matched. For "2026-12-19T21:02:47.165Z" used is 19, where the fraction or the
    // zone begins.
    if (std::sscanf(iso.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &used) != 6) return {};
    // A second of 60 lets a leap second through.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return {};
    std::string rest = iso.substr(static_cast<std::size_t>(used));
    if (!rest.empty() && rest[0] == '.') {
        std::size_t i = 1;
        while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') ++i;
        // The fraction is dropped, not rounded: ".165Z" leaves "Z".
        rest = rest.substr(i);
    }
    long offset_seconds = 0;
    if (rest == "Z" || rest.empty()) {
        offset_seconds = 0;
    } else if ((rest[0] == '+' || rest[0] == '-') && rest.size() == 6 && rest[3] == ':') {
        int oh = 0, om = 0;
        if (std::sscanf(rest.c_str() + 1, "%2d:%2d", &oh, &om) != 2 || oh > 23 || om > 59) return {};
        // The offset is how far the written time runs ahead of UTC, so it is subtracted below:
        // "21:02:47-04:00" gives -14400 seconds, and taking that away yields 01:02:47 UTC on the
        // next day.
        offset_seconds = (oh * 3600L + om * 60L) * (rest[0] == '-' ? -1 : 1);
    } else {
        return {};
    }
    const auto utc = utc_time_point(y, mo, d, h, mi, s) - std::chrono::seconds(offset_seconds);
    return format_local(utc, "%Y-%m-%d %H:%M:%S");
}

RateQuote dollar_api_quote(const RateSettings& settings, const std::string& path) {
    HttpOptions options;
    options.connect_timeout = settings.timeout;
    options.total_timeout = settings.timeout;
    const std::string url = settings.dollar_api_url + path;
    HttpResponse response;
    try {
        response = http_get(url, options);
    } catch (const HttpError& e) {
        // Rethrown as RateSourceError, so a network failure reaches callers as the same type as a
        // bad status or body.
        throw RateSourceError(e.what());
    }
    if (response.status != 200) throw RateSourceError("HTTP " + std::to_string(response.status) + " en " + url);
    nlohmann::json body;
    try {
        body = parse_json_body(response);
    } catch (const nlohmann::json::exception&) {
        throw RateSourceError("JSON inválido en " + url);
    }
    if (!body.is_object()) throw RateSourceError("Respuesta sin objeto JSON en " + url);
    auto it = body.find("promedio");
    // Integers and decimals both pass; a number sent as quoted text does not.
    if (it == body.end() || !it->is_number()) throw RateSourceError("Sin \"promedio\" numérico en " + url);
    auto value = positive(it->get<double>());
    if (!value) throw RateSourceError("\"promedio\" no es mayor que cero en " + url);
    RateQuote quote{*value, {}};
    // The date is optional: when it is missing, not text or unreadable, fecha stays empty and the
    // rate still counts.
    if (auto f = body.find("fechaActualizacion"); f != body.end() && f->is_string())
        quote.fecha = iso_to_local(f->get<std::string>());
    return quote;
}

bool is_usdt_monitor(const std::string& key, const std::string& title) {
    const std::string k = to_lower(key);
    // "usdt" counts only in the key: a title of "USDT" with an unrelated key is refused, while
    // "Binance" in either one is enough.
    return k.find("binance") != std::string::npos || to_lower(title).find("binance") != std::string::npos ||
           k.find("usdt") != std::string::npos;
}

std::optional<RateQuote> USDTService::get_bcv_quote(const RateSettings& settings) {
    return official(settings, "/v1/dolares/oficial", "usd", "BCV");
}

std::optional<double> USDTService::get_bcv(const RateSettings& settings) {
    if (auto q = get_bcv_quote(settings)) return q->value;
    return std::nullopt;
}

std::optional<double> USDTService::get_euro(const RateSettings& settings) {
    if (auto q = official(settings, "/v1/euros/oficial", "eur", "Euro BCV")) return q->value;
    return std::nullopt;
}

std::optional<double> USDTService::get_paralelo_promedio(const RateSettings& settings) {
    try {
        return dollar_api_quote(settings, "/v1/dolares/paralelo").value;
    } catch (const std::exception&) {
        // Unlike official, this prints nothing; the empty value is the only sign of the failure.
        return std::nullopt;
    }
}

std::optional<double> USDTService::get_usdt(const RateSettings& settings) {
    if (settings.has_rate_monitor()) {
        static const char* const providers[] = {rate_pages::CRIPTODOLAR, rate_pages::EXCHANGEMONITOR,
                                                rate_pages::ALCAMBIO, rate_pages::ITALCAMBIO};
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
                // A matching monitor without a usable price does not end the search: the loop goes
                // on through this page and then the later ones.
                if (auto price = positive(m.price)) return price;
            }
        }
    }
    // Reached when no page address is set or no page gave a usable price; the USDT rate is then
    // the parallel average.
    return get_paralelo_promedio(settings);
}

ServiceRates USDTService::get_rates(const RateSettings& settings) {
    ServiceRates rates;
    if (auto q = get_bcv_quote(settings)) {
        rates.bcv = q->value;
        rates.bcv_fecha = q->fecha;
    }
    rates.euro = get_euro(settings);
    rates.usdt = get_usdt(settings);
    return rates;
}

RateRecord get_rates(const RateSettings& settings) {
    ServiceRates service = USDTService::get_rates(settings);
    RateRecord record;
    record.bcv = service.bcv;
    record.bcv_fecha = service.bcv_fecha;
    record.euro = service.euro;
    record.usdt = service.usdt;
    // Asked for again even when get_usdt has already fallen back to it, so one run may request the
    // same address twice, and the two values may differ.
    record.paralelo = USDTService::get_paralelo_promedio(settings);
    if (!record.paralelo && settings.has_rate_monitor()) {
        try {
            record.paralelo = monitor_price(settings, rate_pages::ENPARALELOVZLA, "enparalelovzla");
        } catch (const std::exception&) {
            record.paralelo = std::nullopt;
        }
    }
    return record;
}

}  // namespace vendara
