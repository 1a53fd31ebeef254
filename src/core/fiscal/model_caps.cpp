#include "fiscal/model_caps.h"

namespace vendara::fiscal {

const std::vector<ModelCaps>& known_models() {
    // From the makers' tables: HKA's flag 21 = 00 layout (8 + 2 price, 5 + 3 quantity) and its
    // 16- or 24-slot payment tables; PnP's 20-character item description and its IGTF close.
    static const std::vector<ModelCaps> models = {
        {"SRP812", Protocol::Hka, 8, 2, 5, 3, 40, 24, 20, true},
        {"HKA80", Protocol::Hka, 8, 2, 5, 3, 40, 24, 20, true},
        {"DT230", Protocol::Hka, 8, 2, 5, 3, 40, 24, 20, true},
        {"PP9", Protocol::Hka, 8, 2, 5, 3, 40, 24, 20, true},
        {"SRP350", Protocol::Hka, 8, 2, 5, 3, 40, 16, 0, true},
        {"HKA112", Protocol::Hka, 8, 2, 5, 3, 40, 16, 0, true},
        {"PF220A", Protocol::Pnp, 6, 2, 4, 3, 20, 2, 2, true},
        {"PF300A", Protocol::Pnp, 6, 2, 4, 3, 20, 2, 2, true},
        {"PFT88A", Protocol::Pnp, 6, 2, 4, 3, 20, 2, 2, true},
    };
    return models;
}

ModelCaps caps_for(Protocol p, const std::string& model) {
    for (const auto& m : known_models())
        if (m.protocol == p && m.model == model) return m;
    for (const auto& m : known_models())
        if (m.protocol == p) return m;
    return {};
}

bool is_foreign_slot(const ModelCaps& caps, int slot) {
    return caps.first_foreign_slot > 0 && slot >= caps.first_foreign_slot && slot <= caps.payment_slots;
}

}  // namespace vendara::fiscal
