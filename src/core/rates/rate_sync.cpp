/*
 * Decides what a fetched set of rates changes, then carries out the storing. run_rate_sync reads
 * the stored rate, fetches, and passes both to decide_rate_sync, which has no side effects and
 * fills in a RateSyncDecision; the write happens only when that decision says store. Errors from
 * the hooks end in failed, so the caller gets a decision either way.
 */
#include "rates/rate_sync.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include "util/clock.h"
#include "util/pynum.h"
#include "util/number_format.h"

namespace vendara {

namespace {

// Rates are bolívar amounts: written as every other amount of the program.
std::string two_decimals(double v) { return format_number(v, 2); }

// The one test for a fetched rate: absent, infinite, NaN, zero and negative values all count as
// not published.
bool usable(const std::optional<double>& v) { return v && std::isfinite(*v) && *v > 0; }

// Starts from a fresh decision, so store, notify and show_box are false whatever had been decided
// before the error. It logs here because the exception skips the normal log call.
RateSyncDecision failed(const std::string& error, const Logger& logger) {
    RateSyncDecision d;
    d.error = error;
    d.log_level = LogLevel::Error;
    d.log_message = "Error de sincronización: " + error;
    logger.error(d.log_message);
    return d;
}

}  // namespace

std::string rate_box_text(const std::string& source, double previous, double tasa, std::optional<double> usdt) {
    std::string text = "Se ha detectado una nueva tasa de cambio.\n\n";
    text += "Fuente: " + source + "\n";
    text += "BCV anterior: " + two_decimals(previous) + " Bs/$\n";
    text += "BCV nueva: " + two_decimals(tasa) + " Bs/$\n";
    if (usdt) text += "Dólar paralelo (USDT): " + two_decimals(*usdt) + " Bs/$\n";
    return text;
}

std::string no_official_box_text(double stored, std::optional<double> paralelo) {
    std::string text = "No se pudo obtener la tasa oficial del BCV.\n\n";
    if (paralelo) text += "Tasa paralela (solo referencia, no se guarda): " + two_decimals(*paralelo) + " Bs/$\n";
    text += "Se mantiene la tasa BCV guardada: " + two_decimals(stored) + " Bs/$\n";
    text += "Si cambió, use \"Actualizar Tasa\".\n";
    return text;
}

RateSyncDecision decide_rate_sync(double previous, const RateRecord& rates) {
    RateSyncDecision d;
    d.tasa_anterior = previous;
    // Filled before the official rate is checked, so a decision without one may still carry usdt
    // and euro while notify stays false.
    if (usable(rates.usdt)) d.usdt = rates.usdt;
    if (usable(rates.euro)) d.euro = rates.euro;
    if (!usable(rates.bcv)) {
        d.log_level = LogLevel::Warning;
        // With no parallel rate either there is nothing to show: the result is a logged warning
        // without a box.
        if (!usable(rates.paralelo)) {
            d.log_message = "No se pudo obtener la tasa de ninguna fuente.";
            return d;
        }
        d.paralelo = rates.paralelo;
        d.show_box = true;
        d.box_title = NO_OFFICIAL_BOX_TITLE;
        d.box_text = no_official_box_text(previous, d.paralelo);
        d.log_message = "No se pudo obtener la tasa oficial del BCV; la tasa paralela (" + pynum(*d.paralelo) +
                        " Bs/$) solo se muestra.";
        return d;
    }
    d.tasa = *rates.bcv;
    d.source = SOURCE_BCV;
    d.fecha_fuente = rates.bcv_fecha;
    d.store = true;
    d.notify = true;
    // Storing and notifying do not depend on the size of the change; only the box does. From 36.50
    // to 36.505 the rate is stored silently, from 36.50 to 36.60 the box appears.
    if (std::fabs(d.tasa - previous) > 0.01) {
        d.show_box = true;
        d.box_title = RATE_BOX_TITLE;
        d.box_text = rate_box_text(d.source, previous, d.tasa, d.usdt);
    }
    d.log_level = LogLevel::Info;
    d.log_message = "Tasa sincronizada mediante " + d.source + ": " + pynum(d.tasa) + " Bs/$ (USDT: " +
                    (d.usdt ? pynum(*d.usdt) : std::string("None")) + ")";
    return d;
}

RateSyncDecision run_rate_sync(const RateSyncHooks& hooks, const Logger& logger) {
    try {
        // Read before the write below, which replaces the value the box shows as the previous one.
        const double previous = hooks.get_tasa_dolar();
        RateSyncDecision d = decide_rate_sync(previous, hooks.fetch_rates());
        if (d.store) {
            // Filled in on the decision itself, so the caller sees the same date that was handed
            // to the hook.
            if (d.fecha_fuente.empty()) d.fecha_fuente = now_local("%Y-%m-%d %H:%M:%S");
            Result written = hooks.update_tasa_dolar(d.tasa, d.source, d.fecha_fuente);
            // Thrown so that a refused write takes the same path as a hook that throws.
            if (!written.ok) throw std::runtime_error(written.message);
        }
        // Logged after the write, so the log does not report a synchronised rate that was refused.
        logger.log(d.log_level, d.log_message);
        return d;
    } catch (const std::exception& e) {
        return failed(e.what(), logger);
    } catch (...) {
        return failed("error desconocido", logger);
    }
}

}  // namespace vendara
