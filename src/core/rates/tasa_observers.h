#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "util/log.h"

namespace vendara {

// The shell's three current rates. usdt_val and euro_val are 0.0 while unknown.
struct TasaValues {
    double tasa_val = 1.0;
    double usdt_val = 0.0;
    double euro_val = 0.0;
    // The new BCV rate always replaces the old one; an empty USDT or euro value keeps its own.
    void apply(double nueva_tasa, std::optional<double> usdt = std::nullopt, std::optional<double> euro = std::nullopt);
};

// The rate observers, in order of registration. Owned by the shell and touched only on the GUI
// thread; not thread-safe.
class TasaObservers {
public:
    using Callback = std::function<void(double bcv, double usdt, double euro)>;
    using Token = std::uint64_t;  // 0 is never handed out

    explicit TasaObservers(Logger logger = Logger()) : logger_(std::move(logger)) {}

    // Registers a callback and returns its token. With an owner (usually the view's `this`),
    // a second registration by the same owner keeps the first entry and returns its token, so
    // every owner is in the list once.
    Token subscribe_to_tasa(Callback callback, const void* owner = nullptr);
    // Removes the entry if present; unknown tokens are ignored.
    void unsubscribe_from_tasa(Token token);
    void unsubscribe_owner(const void* owner);

    // Calls every callback in order with the three values. A callback that throws is logged as
    // "Error en callback de tasa: {e}" and the rest still run. Callbacks may subscribe or
    // unsubscribe while being called; the change applies from the next notification.
    void notify_tasa_change(double bcv, double usdt, double euro) const;

    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        Token token;
        const void* owner;
        Callback callback;
    };
    Logger logger_;
    std::vector<Entry> entries_;
    Token next_ = 1;
};

}  // namespace vendara
