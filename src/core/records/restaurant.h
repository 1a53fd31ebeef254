#pragma once
#include <cstdint>
#include <string>

namespace vendara {

// One line of an order as callers hand it over: product id, quantity and unit price in dollars.
struct OrdenItem {
    int64_t id = 0;
    double cantidad = 0;
    double precio = 0;
};

// A new order: ok plus its key, or the engine's text.
struct OrdenResult {
    bool ok = false;
    int64_t orden_id = 0;
    std::string message;
};

}  // namespace vendara
