#pragma once

namespace vendara {
class Value;
}

namespace vendara::ui {

// A view that takes a restaurant order handed over by the shell (the terminal does).
class RestaurantOrderTarget {
public:
    virtual ~RestaurantOrderTarget() = default;
    virtual void load_order_from_restaurant(const Value& orden_id, const Value& mesa_id) = 0;
};

}  // namespace vendara::ui
