/*
 * Builds an ESC/POS job in memory: each call appends its bytes to one buffer and returns the
 * encoder, so calls chain. Nothing is sent from here, and commands take effect on the printer in
 * the order they were appended, so a style or table must come before the text it applies to.
 */
#include "printing/escpos_encoder.h"

#include <algorithm>
#include <stdexcept>

namespace vendara::printing {

namespace {
constexpr std::uint8_t ESC = 0x1B, GS = 0x1D, LF = 0x0A, DLE = 0x10, DC4 = 0x14;

// Halves and clamps to one byte: 50 ms gives 25, 0 gives 1, and 510 or more gives 255.
std::uint8_t two_ms_units(unsigned ms) { return static_cast<std::uint8_t>(std::clamp(ms / 2, 1u, 255u)); }
}  // namespace

EscPosEncoder& EscPosEncoder::raw(std::initializer_list<std::uint8_t> bytes) {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    return *this;
}

EscPosEncoder& EscPosEncoder::initialize() { return raw({ESC, '@'}); }

EscPosEncoder& EscPosEncoder::code_page(CodePage cp) {
    // Remembered so that text() encodes in the table the printer has just been told to use; the
    // two must change together.
    cp_ = cp;
    return raw({ESC, 't', code_page_number(cp)});
}

EscPosEncoder& EscPosEncoder::bold(bool on) { return raw({ESC, 'E', static_cast<std::uint8_t>(on ? 1 : 0)}); }

EscPosEncoder& EscPosEncoder::double_height(bool on) { return raw({GS, '!', static_cast<std::uint8_t>(on ? 0x01 : 0x00)}); }

// Low half of the byte is height, high half width. double_height() writes the same setting, so the
// later call wins and turning either off restores normal size.
EscPosEncoder& EscPosEncoder::double_size(bool on) { return raw({GS, '!', static_cast<std::uint8_t>(on ? 0x11 : 0x00)}); }

EscPosEncoder& EscPosEncoder::align(TextAlign a) { return raw({ESC, 'a', static_cast<std::uint8_t>(a)}); }

EscPosEncoder& EscPosEncoder::text(std::string_view utf8) {
    const std::string encoded = encode_text(utf8, cp_);
    for (char c : encoded) out_.push_back(c == '\n' ? LF : static_cast<std::uint8_t>(c));
    return *this;
}

EscPosEncoder& EscPosEncoder::line(std::string_view utf8) {
    text(utf8);
    return newline();
}

EscPosEncoder& EscPosEncoder::newline() { return raw({LF}); }

EscPosEncoder& EscPosEncoder::feed(std::uint8_t lines) { return raw({ESC, 'd', lines}); }

EscPosEncoder& EscPosEncoder::cut() { return raw({GS, 'V', 66, 0}); }

EscPosEncoder& EscPosEncoder::qr(std::string_view data, std::uint8_t module_size) {
    if (data.empty()) return *this;
    // Checked before anything is appended, so a throw leaves the job as it was.
    if (data.size() > 7000) throw std::invalid_argument("QR demasiado largo");
    module_size = std::clamp<std::uint8_t>(module_size, 1, 16);
    raw({GS, '(', 'k', 4, 0, 49, 65, 50, 0});            // model 2
    raw({GS, '(', 'k', 3, 0, 49, 67, module_size});     // module size
    raw({GS, '(', 'k', 3, 0, 49, 69, 49});               // error correction M
    // The length counts the three bytes 49, 80, 48 as well as the data, low byte first: 300 bytes
    // of data make 303, sent as 47, 1. The printer reads exactly that many bytes as data, so a
    // wrong count would make it take commands for data or data for commands.
    const std::size_t n = data.size() + 3;
    raw({GS, '(', 'k', static_cast<std::uint8_t>(n & 0xFF), static_cast<std::uint8_t>(n >> 8), 49, 80, 48});
    out_.insert(out_.end(), data.begin(), data.end());  // the symbol's data, stored as given
    return raw({GS, '(', 'k', 3, 0, 49, 81, 48});       // print it
}

EscPosEncoder& EscPosEncoder::drawer_pulse(DrawerPin pin, unsigned on_ms, unsigned off_ms) {
    std::uint8_t on = two_ms_units(on_ms);
    std::uint8_t off = two_ms_units(off_ms);
    // The defaults, 50 and 500 ms, become 25 and 250 and stay as they are.
    if (off < on) off = on;  // the printer wants the off time at least as long as the on time
    return raw({ESC, 'p', static_cast<std::uint8_t>(pin), on, off});
}

EscPosEncoder& EscPosEncoder::drawer_pulse_realtime(DrawerPin pin, unsigned on_ms) {
    // t counts hundreds of milliseconds, 1..8.
    const auto t = static_cast<std::uint8_t>(std::clamp(on_ms / 100, 1u, 8u));
    return raw({DLE, DC4, 1, static_cast<std::uint8_t>(pin), t});
}

}  // namespace vendara::printing
