#include "util/cash_rule.h"

#include "util/strings.h"

namespace vendara {

namespace {

char32_t base_letter(char32_t c) {
    // Latin-1 Supplement letters with diacritics, to their base letter.
    static const char* const latin1 =
        "AAAAAAACEEEEIIII"   // U+00C0..U+00CF (U+00C6 Æ kept as A)
        "DNOOOOO*OUUUUYTs"   // U+00D0..U+00DF
        "aaaaaaaceeeeiiii"   // U+00E0..U+00EF
        "dnooooo/ouuuuyty";  // U+00F0..U+00FF
    if (c >= 0xC0 && c <= 0xFF) {
        char b = latin1[c - 0xC0];
        if (b != '*' && b != '/') return static_cast<char32_t>(b);
    }
    return c;
}

}  // namespace

std::string fold_text(std::string_view utf8) {
    std::u32string cps = utf8_decode(utf8);
    for (char32_t& c : cps) {
        c = base_letter(c);
        if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
    }
    return utf8_encode(cps);
}

bool is_cash_method(std::string_view metodo_nombre) {
    return fold_text(metodo_nombre).find("efectivo") != std::string::npos;
}

}  // namespace vendara
