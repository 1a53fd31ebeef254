#pragma once
// Reads an ESC/POS job back the way a printer would: the text lines it prints (decoded from the
// table in force) and the commands that do something besides text. Independent of the encoder:
// it knows the commands' lengths from the printer's manual, so a wrong byte shows up as rubbish.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "printing/code_page.h"

namespace vendara::test {

struct EscPosReading {
    std::vector<std::string> lines;  // UTF-8, one per LF
    int drawer_pulses = 0;           // ESC p and DLE DC4 1
    int cuts = 0;
    int initializations = 0;
    std::vector<std::string> qr;     // data stored for QR symbols
    std::vector<int> code_pages;     // ESC t arguments, in order
    std::vector<std::string> bold_lines;  // lines that started with bold on

    std::string text() const {
        std::string t;
        for (const auto& l : lines) t += l + "\n";
        return t;
    }
};

inline EscPosReading read_escpos(const std::vector<std::uint8_t>& b) {
    using vendara::printing::CodePage;
    EscPosReading r;
    CodePage cp = CodePage::PC858;
    std::string pending;  // bytes of the current line in `cp`
    std::string line;     // decoded so far
    bool bold = false, line_bold = false;
    auto flush_text = [&] {
        line += vendara::printing::decode_text(pending, cp);
        pending.clear();
    };
    auto need = [&](std::size_t i, std::size_t n) {
        if (i + n > b.size()) throw std::runtime_error("command cut short at byte " + std::to_string(i));
    };
    for (std::size_t i = 0; i < b.size();) {
        const std::uint8_t c = b[i];
        if (c == 0x0A) {
            flush_text();
            r.lines.push_back(line);
            if (line_bold || bold) r.bold_lines.push_back(line);
            line.clear();
            line_bold = bold;
            ++i;
        } else if (c == 0x1B) {
            need(i, 2);
            const std::uint8_t op = b[i + 1];
            if (op == '@') { ++r.initializations; bold = false; cp = CodePage::PC858; i += 2; }
            else if (op == 't') {
                need(i, 3);
                flush_text();
                r.code_pages.push_back(b[i + 2]);
                cp = b[i + 2] == 2 ? CodePage::PC850 : b[i + 2] == 16 ? CodePage::WPC1252 : CodePage::PC858;
                i += 3;
            } else if (op == 'E') { need(i, 3); bold = b[i + 2] & 1; if (line.empty() && pending.empty()) line_bold = bold; i += 3; }
            else if (op == 'a' || op == 'd' || op == '!' || op == '-') { need(i, 3); i += 3; }
            else if (op == 'p') { need(i, 5); ++r.drawer_pulses; i += 5; }
            else throw std::runtime_error("unknown ESC " + std::to_string(op) + " at byte " + std::to_string(i));
        } else if (c == 0x1D) {
            need(i, 2);
            const std::uint8_t op = b[i + 1];
            if (op == '!') { need(i, 3); i += 3; }
            else if (op == 'V') {
                need(i, 3);
                ++r.cuts;
                i += (b[i + 2] == 65 || b[i + 2] == 66) ? 4 : 3;
            } else if (op == '(' && i + 2 < b.size() && b[i + 2] == 'k') {
                need(i, 5);
                const std::size_t n = b[i + 3] | (b[i + 4] << 8);
                need(i, 5 + n);
                if (n >= 3 && b[i + 5] == 49 && b[i + 6] == 80)
                    r.qr.emplace_back(b.begin() + static_cast<long>(i + 8), b.begin() + static_cast<long>(i + 5 + n));
                i += 5 + n;
            } else throw std::runtime_error("unknown GS " + std::to_string(op) + " at byte " + std::to_string(i));
        } else if (c == 0x10) {
            need(i, 5);
            if (b[i + 1] == 0x14 && b[i + 2] == 1) ++r.drawer_pulses;
            i += 5;
        } else if (c < 0x20) {
            throw std::runtime_error("stray control byte " + std::to_string(c) + " at byte " + std::to_string(i));
        } else {
            pending += static_cast<char>(c);
            ++i;
        }
    }
    flush_text();
    if (!line.empty()) r.lines.push_back(line);
    return r;
}

}  // namespace vendara::test
