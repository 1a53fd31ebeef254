// The Venezuelan identity document of a client: V (venezolano), E (extranjero), J (jurídico),
// G (gobierno), P (pasaporte) or C (consejo comunal), then digits; a RIF ends in a check digit
// the SENIAT works out from the letter and the eight digits before it.
#pragma once
#include <optional>
#include <string>

namespace vendara {

struct ClientDocument {
    bool ok = false;
    std::string normalizado;  // "V-12345678", "J-30123456-1": upper case, dashes, no dots or spaces
    std::string error;        // in Spanish, when not ok
    bool es_rif = false;      // carries a check digit (always for J, G and C)
};

// Reads "v12345678", "V-12.345.678", "J-30123456-1", "J301234561"... A cédula (V or E) may come
// without a check digit; J, G and C must carry one, and it must be right.
ClientDocument check_client_document(const std::string& text);

// The check digit of a RIF with `letter` and the eight `digits` (padded with zeros on the left).
// Returns -1 for a letter that has none.
int rif_check_digit(char letter, const std::string& digits);

}  // namespace vendara
