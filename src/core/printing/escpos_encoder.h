#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "printing/code_page.h"

namespace vendara::printing {

using Bytes = std::vector<std::uint8_t>;

enum class TextAlign : std::uint8_t { Left = 0, Center = 1, Right = 2 };

// Which pin of the drawer kick-out connector is pulsed: pin 2 drives nearly every drawer; pin 5
// is the second drawer some tills have.
enum class DrawerPin : std::uint8_t { Pin2 = 0, Pin5 = 1 };

// Builds the bytes of an Epson-compatible (ESC/POS) job. Every call appends one command; text
// goes through the code page selected last (PC858 until another is chosen), so the printer is
// never handed UTF-8.
class EscPosEncoder {
public:
    explicit EscPosEncoder(CodePage cp = CodePage::PC858) : cp_(cp) {}

    EscPosEncoder& initialize();                 // ESC @: the printer's power-on state
    EscPosEncoder& code_page(CodePage cp);       // ESC t n
    EscPosEncoder& bold(bool on);                // ESC E n
    EscPosEncoder& double_height(bool on);       // GS ! 0x01 / 0x00
    EscPosEncoder& double_size(bool on);         // GS ! 0x11 / 0x00 (twice as wide and tall)
    EscPosEncoder& align(TextAlign a);           // ESC a n
    EscPosEncoder& text(std::string_view utf8);  // the text in the current table, no line end
    EscPosEncoder& line(std::string_view utf8);  // the text and LF
    EscPosEncoder& newline();                    // LF
    EscPosEncoder& feed(std::uint8_t lines);     // ESC d n
    EscPosEncoder& cut();                        // GS V 66 0: feed to the cutter, partial cut
    // QR code of `data` (model 2, error correction M, modules of `module_size` dots, 1..16).
    EscPosEncoder& qr(std::string_view data, std::uint8_t module_size = 6);
    // ESC p m t1 t2: the pulse that opens a drawer, `on_ms` on and `off_ms` off (2 ms units).
    EscPosEncoder& drawer_pulse(DrawerPin pin = DrawerPin::Pin2, unsigned on_ms = 50, unsigned off_ms = 500);
    // DLE DC4 1 m t: the real-time pulse, obeyed even while the printer is busy or out of paper.
    EscPosEncoder& drawer_pulse_realtime(DrawerPin pin = DrawerPin::Pin2, unsigned on_ms = 100);
    EscPosEncoder& raw(std::initializer_list<std::uint8_t> bytes);

    CodePage current_code_page() const { return cp_; }
    const Bytes& bytes() const { return out_; }
    Bytes take() { return std::move(out_); }

private:
    CodePage cp_;
    Bytes out_;
};

}  // namespace vendara::printing
