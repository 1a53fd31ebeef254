#pragma once
#include <optional>
#include <string>

#include "rates/rate_settings.h"

namespace vendara {

// One rate as a source gives it: bolívares per unit (positive, finite) and the moment the
// source says it was published, as local "YYYY-MM-DD HH:MM:SS" (empty when it gives none).
struct RateQuote {
    double value = 0.0;
    std::string fecha;
};

// What USDTService::get_rates gathers. Each rate is a positive number or empty.
struct ServiceRates {
    std::optional<double> bcv;
    std::optional<double> euro;
    std::optional<double> usdt;
    std::string status = "success";
    std::string bcv_fecha;  // the official dollar's publication time, when the source gave one
};

// The rate record of one synchronisation: bolívares per unit, each positive or empty.
struct RateRecord {
    std::optional<double> bcv;
    std::optional<double> usdt;
    std::optional<double> euro;
    std::optional<double> paralelo;
    std::string bcv_fecha;
};

// The rate sources. Every network access of the rate synchronisation happens in here, and
// every source swallows its own failure: an unreachable service, an error status, a body that is
// not the expected JSON or a rate that is not a positive number all give an empty value.
// The dollar web service comes first; the rate-page service only when its address is set.
class USDTService {
public:
    // Official dollar rate: {dollar_api_url}/v1/dolares/oficial, else monitor "usd" of the BCV
    // page. A failure prints "Error consultando BCV: {e}" to the console.
    static std::optional<double> get_bcv(const RateSettings& settings);
    static std::optional<RateQuote> get_bcv_quote(const RateSettings& settings);
    // Official euro rate: {dollar_api_url}/v1/euros/oficial, else monitor "eur" of the BCV page
    // ("Error consultando Euro BCV: {e}").
    static std::optional<double> get_euro(const RateSettings& settings);
    // The Binance USDT rate from the provider pages CriptoDolar, ExchangeMonitor, AlCambio and
    // Italcambio (first match wins), else the dollar web service's parallel average.
    static std::optional<double> get_usdt(const RateSettings& settings);
    // get_bcv, get_euro and get_usdt, in that order; status is always "success".
    static ServiceRates get_rates(const RateSettings& settings);

    // The parallel-market average of the dollar web service: GET {dollar_api_url}/v1/dolares/paralelo.
    static std::optional<double> get_paralelo_promedio(const RateSettings& settings);
};

// USDTService::get_rates plus the parallel-market dollar, which is always fetched: the dollar
// web service's average, else monitor "enparalelovzla" of the EnParaleloVzla page.
RateRecord get_rates(const RateSettings& settings);

// One answer of the dollar web service: GET {dollar_api_url}{path}, status 200, a JSON object
// whose number "promedio" is above 0; "fechaActualizacion" gives the date. Throws
// RateSourceError (rate_monitor.h) with the reason otherwise.
RateQuote dollar_api_quote(const RateSettings& settings, const std::string& path);

// "2026-12-19T21:02:47.165Z" (or with "+hh:mm"/"-hh:mm", or without a zone: taken as UTC) as
// local "YYYY-MM-DD HH:MM:SS"; empty for anything else.
std::string iso_to_local(const std::string& iso);

// A monitor counts as the USDT rate when its key or title mentions Binance or its key USDT.
bool is_usdt_monitor(const std::string& key, const std::string& title);

}  // namespace vendara
