#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace vendara {

// JSON text in the parked-sale layout: keys in insertion order, ", " between items and ": "
// after keys, every non-ASCII character escaped as \uXXXX (a surrogate pair beyond the BMP),
// whole numbers as integers and decimals in their shortest form with ".0" on whole doubles.
std::string dump_py(const nlohmann::ordered_json& value);

}  // namespace vendara
