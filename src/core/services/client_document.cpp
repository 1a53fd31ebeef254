/*
 * Checks the identity document typed for a client and rewrites it in one fixed form.
 * check_client_document cleans the text, takes off the letter, splits the number from the check
 * digit and applies the length rules of that letter. When a check digit is present, it must equal
 * the one rif_check_digit works out. The first broken rule sets `error` and returns with `ok`
 * still false.
 */
#include "services/client_document.h"

#include <cctype>

namespace vendara {

// A weighted sum modulo 11. For J and 30123456 the letter gives 3 * 4 = 12 and the digits 86, in
// all 98; 98 % 11 is 10, and 11 - 10 gives 1, as in J-30123456-1.
int rif_check_digit(char letter, const std::string& digits) {
    int value = 0;
    switch (letter) {
        case 'V': value = 1; break;
        case 'E': value = 2; break;
        case 'J': value = 3; break;
        case 'P': value = 4; break;
        case 'G': value = 5; break;
        case 'C': value = 3; break;  // the communal councils share the legal entities' value
        default: return -1;
    }
    if (digits.empty() || digits.size() > 8) return -1;
    // Padding on the left keeps each digit under its own weight: "1234567" becomes "01234567".
    const std::string d = std::string(8 - digits.size(), '0') + digits;
    static const int weights[] = {3, 2, 7, 6, 5, 4, 3, 2};
    int sum = value * 4;
    for (int i = 0; i < 8; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(d[i]))) return -1;
        sum += (d[i] - '0') * weights[i];
    }
    const int r = 11 - sum % 11;
    // Remainders 0 and 1 give 11 and 10, which do not fit in one digit, so both become 0.
    return r >= 10 ? 0 : r;
}

ClientDocument check_client_document(const std::string& text) {
    ClientDocument out;
    std::string s;
    // Dashes are kept, because they show where the check digit begins.
    for (char c : text)
        if (c != ' ' && c != '.' && c != '\t') s += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (s.empty()) {
        out.error = "Indique el documento del cliente (V, E, J, G, P o C seguido de números).";
        return out;
    }
    const char letter = s[0];
    if (std::string("VEJGPC").find(letter) == std::string::npos) {
        out.error = "El documento debe empezar con V, E, J, G, P o C.";
        return out;
    }
    std::string rest = s.substr(1);
    // With the dash after the letter gone, the next one found is the dash before the check digit.
    if (!rest.empty() && rest[0] == '-') rest.erase(0, 1);
    std::string number, check;
    const size_t dash = rest.find('-');
    if (dash != std::string::npos) {
        number = rest.substr(0, dash);
        check = rest.substr(dash + 1);
    } else {
        number = rest;
    }
    auto digits = [](const std::string& x) {
        if (x.empty()) return false;
        for (char c : x)
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        return true;
    };
    // A dash with nothing behind it is refused, as in "V-12345678-".
    if (!digits(number) || (dash != std::string::npos && (check.size() != 1 || !digits(check)))) {
        out.error = "Después de la letra solo van números: por ejemplo V-12345678 o J-30123456-1.";
        return out;
    }
    const bool needs_check = letter == 'J' || letter == 'G' || letter == 'C';
    // Nine digits together are eight and the check digit.
    if (check.empty() && number.size() == 9 && letter != 'P') {
        // "J301234561" splits into 30123456 and 1. Passports are left out because nine digits can
        // be their whole number.
        check = number.substr(8);
        number = number.substr(0, 8);
    }
    if (number.size() > (letter == 'P' ? 15 : 8)) {
        out.error = "El número del documento tiene demasiados dígitos.";
        return out;
    }
    if (needs_check && check.empty()) {
        out.error = "Un RIF " + std::string(1, letter) + " lleva dígito verificador: por ejemplo " +
                    std::string(1, letter) + "-30123456-1.";
        return out;
    }
    if (!check.empty()) {
        if (number.size() > 8 || number.size() < 6) {
            out.error = "El RIF lleva ocho dígitos y el verificador.";
            return out;
        }
        const int want = rif_check_digit(letter, number);
        // A passport with a check digit is refused here, since -1 equals no digit.
        if (want != check[0] - '0') {
            out.error = "El dígito verificador del RIF no corresponde: revise el número.";
            return out;
        }
        out.es_rif = true;
        // A RIF is padded to eight digits, while a number without a check digit stays as typed, so
        // "V-1234567" keeps seven.
        out.normalizado = std::string(1, letter) + "-" + std::string(8 - number.size(), '0') + number + "-" + check;
    } else {
        out.normalizado = std::string(1, letter) + "-" + number;
    }
    out.ok = true;
    return out;
}

}  // namespace vendara
