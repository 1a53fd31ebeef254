/*
 * Keeps the shell's three rates and passes a rate change on to the registered callbacks. Tokens
 * and owners are two ways to reach the same entry list, so an entry can be removed by either.
 * Notifying only hands on the values it is given; it does not touch TasaValues.
 */
#include "rates/tasa_observers.h"

#include <algorithm>
#include <exception>
#include <string>

namespace vendara {

void TasaValues::apply(double nueva_tasa, std::optional<double> usdt, std::optional<double> euro) {
    tasa_val = nueva_tasa;
    if (usdt) usdt_val = *usdt;
    if (euro) euro_val = *euro;
}

TasaObservers::Token TasaObservers::subscribe_to_tasa(Callback callback, const void* owner) {
    if (owner) {
        auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.owner == owner; });
        // The callback passed in this second call is dropped; an owner must unsubscribe first to
        // replace its callback.
        if (it != entries_.end()) return it->token;
    }
    Token token = next_++;
    entries_.push_back({token, owner, std::move(callback)});
    return token;
}

void TasaObservers::unsubscribe_from_tasa(Token token) {
    std::erase_if(entries_, [&](const Entry& e) { return e.token == token; });
}

void TasaObservers::unsubscribe_owner(const void* owner) {
    // Entries registered without an owner hold null, so a null argument would otherwise remove
    // them all.
    if (!owner) return;
    std::erase_if(entries_, [&](const Entry& e) { return e.owner == owner; });
}

void TasaObservers::notify_tasa_change(double bcv, double usdt, double euro) const {
    // A copy, so a callback that changes the list does not invalidate the walk.
    const std::vector<Entry> snapshot = entries_;
    for (const Entry& e : snapshot) {
        if (!e.callback) continue;
        try {
            e.callback(bcv, usdt, euro);
        } catch (const std::exception& ex) {
            logger_.error(std::string("Error en callback de tasa: ") + ex.what());
        } catch (...) {
            logger_.error("Error en callback de tasa: error desconocido");
        }
    }
}

}  // namespace vendara
