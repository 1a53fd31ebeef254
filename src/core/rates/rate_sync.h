#pragma once
#include <functional>
#include <optional>
#include <string>

#include "rates/usdt_service.h"
#include "repositories/base_repository.h"
#include "util/log.h"

namespace vendara {

// What one rate synchronisation does with what it fetched. The window layer only carries it
// out: notify the shell at once, show the box after 500 ms.
struct RateSyncDecision {
    bool store = false;  // an official rate was found and is (to be) written with update_tasa_dolar
    double tasa = 0.0;
    std::string source;       // "BCV (Oficial)" when stored
    std::string fecha_fuente;  // the source's publication time (local), else the time it was fetched
    double tasa_anterior = 0.0;

    // Without an official rate, the parallel one is only shown, labelled, and never stored.
    std::optional<double> paralelo;

    // notify_tasa_change(tasa, usdt, euro); an empty usdt or euro leaves the shell's value alone.
    bool notify = false;
    std::optional<double> usdt;
    std::optional<double> euro;

    // Information box: when the stored rate moved by more than 0.01 ("Tasa Sincronizada"), or
    // once when no official rate could be had ("Aviso").
    bool show_box = false;
    std::string box_title;
    std::string box_text;

    LogLevel log_level = LogLevel::Info;
    std::string log_message;
    std::string error;  // set by run_rate_sync when a step failed; then nothing is notified
};

inline constexpr const char* SOURCE_BCV = "BCV (Oficial)";
inline constexpr const char* RATE_BOX_TITLE = "Tasa Sincronizada";
inline constexpr const char* NO_OFFICIAL_BOX_TITLE = "Aviso";

// Pure: from the stored rate and the fetched record to what to store, notify and show. Only the
// official (BCV) rate is ever stored: the street rate would otherwise end up in every price.
// Without it the parallel rate is carried for display only, and the operator is told. A rate is
// only taken when it is a positive number. The box appears when |rate - previous| > 0.01 in
// double precision.
RateSyncDecision decide_rate_sync(double previous, const RateRecord& rates);

// The text of the "Tasa Sincronizada" box, each line ending in a line break.
std::string rate_box_text(const std::string& source, double previous, double tasa, std::optional<double> usdt);
// The text of the box shown when no official rate could be had.
std::string no_official_box_text(double stored, std::optional<double> paralelo);

struct RateSyncHooks {
    std::function<double()> get_tasa_dolar;          // the facade's get_tasa_dolar (may throw)
    // The facade's update_tasa_dolar with the source and its date (may throw).
    std::function<Result(double tasa, const std::string& fuente, const std::string& fecha_fuente)> update_tasa_dolar;
    std::function<RateRecord()> fetch_rates;         // normally [settings] { return get_rates(settings); }
};

// The background synchronisation: reads the stored rate, fetches, stores the new official one with
// its source and date through the hook (the fetch time when the source gave no date), logs, and returns what the GUI thread must do. Never throws: any failure is logged as
// "Error de sincronización: {e}" and the returned decision then notifies and shows nothing.
// A refused write (ok == false) counts as a failure.
RateSyncDecision run_rate_sync(const RateSyncHooks& hooks, const Logger& logger);

}  // namespace vendara
