/*
 * Cleans a configured terminal mark and draws new ones; a drawn identity passes through
 * terminal_code_mark unchanged.
 */
#include "util/terminal_id.h"

#include <cctype>
#include <random>

namespace vendara {

std::string terminal_code_mark(const std::string& setting) {
    std::string out;
    for (unsigned char c : setting) {
        if (!std::isalnum(c) || c >= 0x80) continue;
        out += static_cast<char>(std::toupper(c));
        if (out.size() == 8) break;
    }
    return out;
}

std::string new_terminal_id() {
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::random_device seed;
    std::mt19937 rng(seed());
    // sizeof counts the closing zero byte: 33 for 32 symbols, so the last index to draw is 31.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof(alphabet)) - 2);
    std::string id;
    for (int i = 0; i < 4; ++i) id += alphabet[pick(rng)];
    return id;
}

}  // namespace vendara
