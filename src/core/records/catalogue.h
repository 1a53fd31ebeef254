#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace vendara {

// One product as a catalogue file holds it. `unit` and `category` are absent when the file has
// no such column (an existing product then keeps its own); an empty category means none.
struct CatalogueRow {
    int line = 0;  // the row's number in the file, the header being row 1
    std::string code;
    std::string name;
    double purchase_price = 0;
    double selling_price = 0;
    double stock = 0;
    std::optional<std::string> unit;
    std::optional<std::string> category;
    // The IVA category letter (E, G, R, A); absent when the file has no "IVA" column (an existing
    // product keeps its own, a new one takes the configured default).
    std::optional<char> iva;
};

// What a catalogue import did; nothing was written when ok is false.
struct ImportOutcome {
    bool ok = false;
    std::string message;
    int64_t added = 0;
    int64_t updated = 0;
    int64_t categories_created = 0;
};

}  // namespace vendara
