#pragma once
#include <string>
#include <vector>

#include "fiscal/fiscal_types.h"

namespace vendara::fiscal {

// What one machine model can hold. The driver formats every field from these numbers, so a new
// model is one more row, not more code.
struct ModelCaps {
    std::string model;
    Protocol protocol = Protocol::Hka;
    int price_int_digits = 8;  // digits before the decimals in a unit price
    int price_decimals = 2;
    int qty_int_digits = 5;
    int qty_decimals = 3;
    int description_length = 40;
    int payment_slots = 24;       // slots numbered 1..payment_slots
    int first_foreign_slot = 20;  // slots from here on are foreign currency (IGTF); 0: none
    bool has_rate_a = true;       // takes the "adicional" rate
};

const std::vector<ModelCaps>& known_models();
// The model's row, or the family's default when the name is unknown or empty.
ModelCaps caps_for(Protocol p, const std::string& model = {});
bool is_foreign_slot(const ModelCaps& caps, int slot);

}  // namespace vendara::fiscal
