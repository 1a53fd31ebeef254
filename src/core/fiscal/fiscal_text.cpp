/*
 * Decodes UTF-8 by hand and folds each character to one printable ASCII character, so the length
 * limit counts characters, not input bytes.
 */
#include "fiscal/fiscal_text.h"

#include <cstdint>

namespace vendara::fiscal {

namespace {
char plain_letter(uint32_t cp) {
    switch (cp) {
        case 0xE1: case 0xE0: case 0xE4: case 0xE2: return 'a';
        case 0xC1: case 0xC0: case 0xC4: case 0xC2: return 'A';
        case 0xE9: case 0xE8: case 0xEB: case 0xEA: return 'e';
        case 0xC9: case 0xC8: case 0xCB: case 0xCA: return 'E';
        case 0xED: case 0xEC: case 0xEF: case 0xEE: return 'i';
        case 0xCD: case 0xCC: case 0xCF: case 0xCE: return 'I';
        case 0xF3: case 0xF2: case 0xF6: case 0xF4: return 'o';
        case 0xD3: case 0xD2: case 0xD6: case 0xD4: return 'O';
        case 0xFA: case 0xF9: case 0xFC: case 0xFB: return 'u';
        case 0xDA: case 0xD9: case 0xDC: case 0xDB: return 'U';
        case 0xF1: return 'n';
        case 0xD1: return 'N';
        default: return ' ';
    }
}
}  // namespace

std::string machine_text(const std::string& s, size_t max_len) {
    std::string out;
    for (size_t i = 0; i < s.size() && out.size() < max_len;) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : ' ';
            ++i;
            continue;
        }
        uint32_t cp = 0;
        // The high bits of the lead byte give the sequence length; 1 marks a byte that cannot
        // start a sequence.
        size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        // Such a byte, or a sequence cut off by the end of the string, gives one space and the
        // scan moves on a single byte.
        if (len == 1 || i + len > s.size()) {
            out += ' ';
            ++i;
            continue;
        }
        // For é, bytes C3 A9, the mask is 0x1F and leaves 3; shifting by 6 and adding 0x29 gives
        // 0xE9, which becomes 'e'.
        cp = c & (0xFF >> (len + 1));
        for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out += plain_letter(cp);
        i += len;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    // Trailing spaces go after the cut, so the result can be shorter than max_len or empty.
    return out;
}

}  // namespace vendara::fiscal
