#pragma once
#include <optional>
#include <string>

#include "rates/rate_settings.h"

namespace vendara {

// What USDTService::get_rates gathers. Each rate is a positive number or empty.
struct ServiceRates {
    std::optional<double> bcv;
    std::optional<double> euro;
    std::optional<double> usdt;
    std::string status = "success";
};

// The rate record of one synchronisation: bolívares per unit, each positive or empty.
struct RateRecord {
    std::optional<double> bcv;
    std::optional<double> usdt;
    std::optional<double> euro;
    std::optional<double> paralelo;
};

// The rate sources. Every network access of the rate synchronisation happens in here, and
// every source swallows its own failure: an unreachable page, an error status, a body that is
// not the expected JSON or a price that is not a positive number all give an empty value.
class USDTService {
public:
    // Official dollar rate: monitor "usd" of the BCV page. A failure prints
    // "Error consultando BCV: {e}" to the console.
    static std::optional<double> get_bcv(const RateSettings& settings);
    // Official euro rate: monitor "eur" of the BCV page ("Error consultando Euro BCV: {e}").
    static std::optional<double> get_euro(const RateSettings& settings);
    // The Binance USDT rate from the provider pages CriptoDolar, ExchangeMonitor, AlCambio and
    // Italcambio (first match wins), else the dollar web service's parallel average.
    static std::optional<double> get_usdt(const RateSettings& settings);
    // get_bcv, get_euro and get_usdt, in that order; status is always "success".
    static ServiceRates get_rates(const RateSettings& settings);

    // The parallel-market average of the dollar web service: GET {dollar_api_url}/v1/dolares/paralelo.
    static std::optional<double> get_paralelo_promedio(const RateSettings& settings);
};

// USDTService::get_rates plus the parallel-market dollar (monitor "enparalelovzla" of the
// EnParaleloVzla page), which is always fetched.
RateRecord get_rates(const RateSettings& settings);

// A monitor counts as the USDT rate when its key or title mentions Binance or its key USDT.
bool is_usdt_monitor(const std::string& key, const std::string& title);

}  // namespace vendara
