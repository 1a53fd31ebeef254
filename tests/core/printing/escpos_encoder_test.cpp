// The ESC/POS encoder: the bytes of each command, Spanish text through each code page and the
// wrapping of receipt text at the two roll widths.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "printing/code_page.h"
#include "printing/escpos_encoder.h"
#include "printing/text_wrap.h"
#include "escpos_reader.h"
#include "util/strings.h"

namespace {

using namespace vendara::printing;
using B = std::vector<std::uint8_t>;

// Turns bytes into spaced hex pairs, high half first, so {0x1B, 0x40} reads "1B 40" and a failed
// comparison shows both command streams as text.
std::string hex(const B& b) {
    std::ostringstream o;
    for (std::size_t i = 0; i < b.size(); ++i) {
        static const char* d = "0123456789ABCDEF";
        o << (i ? " " : "") << d[b[i] >> 4] << d[b[i] & 15];
    }
    return o.str();
}

struct CommandCase {
    const char* name;
    std::function<void(EscPosEncoder&)> build;
    B bytes;
};

// The size commands carry height in the low half of one byte and width in the high half, so 0x11
// doubles both and 0x00 resets both. Drawer times are sent in units of 2 ms: 50 and 500 ms become
// 25 and 250, and 200 with 20 gives 100 and 100. The real-time pulse counts in 100 ms steps capped
// at 8, so 900 ms is sent as 8. In the QR store command the length covers three fixed bytes
// besides the data: 4 + 3 = 7.
TEST(EscPosEncoder, EachCommandHasTheManualsBytes) {
    const std::vector<CommandCase> cases = {
        {"initialize", [](EscPosEncoder& e) { e.initialize(); }, {0x1B, 0x40}},
        {"PC858", [](EscPosEncoder& e) { e.code_page(CodePage::PC858); }, {0x1B, 0x74, 19}},
        {"PC850", [](EscPosEncoder& e) { e.code_page(CodePage::PC850); }, {0x1B, 0x74, 2}},
        {"WPC1252", [](EscPosEncoder& e) { e.code_page(CodePage::WPC1252); }, {0x1B, 0x74, 16}},
        {"bold on", [](EscPosEncoder& e) { e.bold(true); }, {0x1B, 0x45, 1}},
        {"bold off", [](EscPosEncoder& e) { e.bold(false); }, {0x1B, 0x45, 0}},
        {"double height", [](EscPosEncoder& e) { e.double_height(true); }, {0x1D, 0x21, 0x01}},
        {"double size", [](EscPosEncoder& e) { e.double_size(true); }, {0x1D, 0x21, 0x11}},
        {"normal size", [](EscPosEncoder& e) { e.double_height(false); }, {0x1D, 0x21, 0x00}},
        {"align left", [](EscPosEncoder& e) { e.align(TextAlign::Left); }, {0x1B, 0x61, 0}},
        {"align center", [](EscPosEncoder& e) { e.align(TextAlign::Center); }, {0x1B, 0x61, 1}},
        {"align right", [](EscPosEncoder& e) { e.align(TextAlign::Right); }, {0x1B, 0x61, 2}},
        {"feed 3", [](EscPosEncoder& e) { e.feed(3); }, {0x1B, 0x64, 3}},
        {"newline", [](EscPosEncoder& e) { e.newline(); }, {0x0A}},
        {"cut", [](EscPosEncoder& e) { e.cut(); }, {0x1D, 0x56, 66, 0}},
        {"drawer pin 2, 50/500 ms", [](EscPosEncoder& e) { e.drawer_pulse(); }, {0x1B, 0x70, 0, 25, 250}},
        {"drawer pin 5, 100/100 ms", [](EscPosEncoder& e) { e.drawer_pulse(DrawerPin::Pin5, 100, 100); },
         {0x1B, 0x70, 1, 50, 50}},
        // The off time never shorter than the on time; a pulse never of zero length.
        {"drawer off < on", [](EscPosEncoder& e) { e.drawer_pulse(DrawerPin::Pin2, 200, 20); }, {0x1B, 0x70, 0, 100, 100}},
        {"drawer 0 ms", [](EscPosEncoder& e) { e.drawer_pulse(DrawerPin::Pin2, 0, 0); }, {0x1B, 0x70, 0, 1, 1}},
        {"drawer realtime", [](EscPosEncoder& e) { e.drawer_pulse_realtime(); }, {0x10, 0x14, 1, 0, 1}},
        {"drawer realtime 800 ms pin 5", [](EscPosEncoder& e) { e.drawer_pulse_realtime(DrawerPin::Pin5, 900); },
         {0x10, 0x14, 1, 1, 8}},
        {"line", [](EscPosEncoder& e) { e.line("Hola"); }, {'H', 'o', 'l', 'a', 0x0A}},
        // Text can never carry a command: control characters print as spaces.
        {"control chars in text", [](EscPosEncoder& e) { e.text("a\x1B@\x1Dp\tb"); }, {'a', ' ', '@', ' ', 'p', ' ', 'b'}},
        {"text line feed", [](EscPosEncoder& e) { e.text("a\nb"); }, {'a', 0x0A, 'b'}},
        {"qr", [](EscPosEncoder& e) { e.qr("V-12", 4); },
         {0x1D, 0x28, 0x6B, 4, 0, 49, 65, 50, 0,      // model 2
          0x1D, 0x28, 0x6B, 3, 0, 49, 67, 4,         // module size
          0x1D, 0x28, 0x6B, 3, 0, 49, 69, 49,        // error correction M
          0x1D, 0x28, 0x6B, 7, 0, 49, 80, 48, 'V', '-', '1', '2',  // store
          0x1D, 0x28, 0x6B, 3, 0, 49, 81, 48}},      // print
        {"qr of nothing", [](EscPosEncoder& e) { e.qr(""); }, {}},
    };
    for (const CommandCase& c : cases) {
        // A new encoder for each row keeps the state of one row out of the next. It also starts
        // with no bytes at all, or the row for an empty QR could not come out empty.
        EscPosEncoder e;
        c.build(e);
        EXPECT_EQ(hex(e.bytes()), hex(c.bytes)) << c.name;
    }
}

// The encoder remembers the table last selected and converts text at the moment of the call. The
// same "ñ" is therefore A4 after PC850 and F1 after WPC1252, and text already written is not
// converted again when the table changes.
TEST(EscPosEncoder, TextFollowsTheTableSelectedLast) {
    EscPosEncoder e;
    e.code_page(CodePage::PC850).text("ñ").code_page(CodePage::WPC1252).text("ñ").code_page(CodePage::PC858).text("€");
    EXPECT_EQ(hex(e.bytes()), hex({0x1B, 0x74, 2, 0xA4, 0x1B, 0x74, 16, 0xF1, 0x1B, 0x74, 19, 0xD5}));
    EXPECT_EQ(e.current_code_page(), CodePage::PC858);
}

struct LetterCase {
    const char* utf8;
    // PC858 and PC850 differ in the list below at one byte, 0xD5: "€" in the first, "ı" in the
    // second. Text encoded for one and printed with the other selected would show the wrong sign.
    int pc858, pc850, wpc1252;  // the byte in each table
};

TEST(CodePages, EverySpanishLetterAndSign) {
    // The tables' bytes from the printers' character-code tables; -1: not in the table ("?").
    const std::vector<LetterCase> cases = {
        {"á", 0xA0, 0xA0, 0xE1}, {"é", 0x82, 0x82, 0xE9}, {"í", 0xA1, 0xA1, 0xED}, {"ó", 0xA2, 0xA2, 0xF3},
        {"ú", 0xA3, 0xA3, 0xFA}, {"Á", 0xB5, 0xB5, 0xC1}, {"É", 0x90, 0x90, 0xC9}, {"Í", 0xD6, 0xD6, 0xCD},
        {"Ó", 0xE0, 0xE0, 0xD3}, {"Ú", 0xE9, 0xE9, 0xDA}, {"ñ", 0xA4, 0xA4, 0xF1}, {"Ñ", 0xA5, 0xA5, 0xD1},
        {"ü", 0x81, 0x81, 0xFC}, {"Ü", 0x9A, 0x9A, 0xDC}, {"¿", 0xA8, 0xA8, 0xBF}, {"¡", 0xAD, 0xAD, 0xA1},
        {"ª", 0xA6, 0xA6, 0xAA}, {"º", 0xA7, 0xA7, 0xBA}, {"°", 0xF8, 0xF8, 0xB0}, {"«", 0xAE, 0xAE, 0xAB},
        {"»", 0xAF, 0xAF, 0xBB}, {"€", 0xD5, -1, 0x80}, {"ı", -1, 0xD5, -1},  {"—", -1, -1, 0x97},
        {"✓", -1, -1, -1},       {"😀", -1, -1, -1},
    };
    // The order here must match the order in `expected`, since both are indexed by `p`.
    const CodePage pages[] = {CodePage::PC858, CodePage::PC850, CodePage::WPC1252};
    for (const LetterCase& c : cases) {
        const int expected[] = {c.pc858, c.pc850, c.wpc1252};
        for (int p = 0; p < 3; ++p) {
            // The "x" and "y" around the letter show that a multi-byte character turns into
            // exactly one byte and takes nothing from its neighbours.
            const std::string got = encode_text(std::string("x") + c.utf8 + "y", pages[p]);
            const std::string want = std::string("x") + (expected[p] < 0 ? '?' : static_cast<char>(expected[p])) + "y";
            // Reading back is tried only where the table holds the character; a "?" no longer
            // tells which one it replaced.
            EXPECT_EQ(got, want) << c.utf8 << " in " << code_page_name(pages[p]);
            // What the table holds comes back the same when read.
            if (expected[p] >= 0) EXPECT_EQ(decode_text(got, pages[p]), std::string("x") + c.utf8 + "y");
        }
    }
}

// ASCII has the same bytes in the three tables. The literal with the malformed byte is split
// because b is a hex digit and would be read as part of the escape.
TEST(CodePages, PlainAsciiAndMalformedInput) {
    for (CodePage cp : {CodePage::PC858, CodePage::PC850, CodePage::WPC1252}) {
        EXPECT_EQ(encode_text("TOTAL USD: $12.50 (Bs/$)", cp), "TOTAL USD: $12.50 (Bs/$)");
        // A malformed byte is one "?", and the rest of the text survives.
        EXPECT_EQ(encode_text("a\xFF" "b", cp), "a?b");
        // Never a UTF-8 lead byte in the output.
        const std::string s = encode_text("Café con leche, jamón y piñas", cp);
        // In UTF-8 the text has three more bytes than letters, for é, ó and ñ. A size equal to the
        // unaccented spelling means one byte per letter.
        EXPECT_EQ(s.size(), std::string("Cafe con leche, jamon y pinas").size());
    }
}

// The number is the byte that follows ESC t when the table is selected, so it must agree with the
// 19, 2 and 16 in the command table above. `code_page_name` gives one lower-case spelling, while
// reading a name ignores case and outer blanks and also takes the PC and WPC forms.
TEST(CodePages, NamesAndNumbers) {
    struct N { const char* name; CodePage cp; unsigned char number; };
    for (const N& n : {N{"cp858", CodePage::PC858, 19}, N{"cp850", CodePage::PC850, 2}, N{"cp1252", CodePage::WPC1252, 16}}) {
        // Asserted, not expected, as the next line reads through the optional and an empty one
        // there would be undefined behaviour.
        ASSERT_TRUE(code_page_from_name(n.name)) << n.name;
        EXPECT_EQ(*code_page_from_name(n.name), n.cp);
        EXPECT_EQ(code_page_name(n.cp), n.name);
        EXPECT_EQ(code_page_number(n.cp), n.number);
    }
    EXPECT_EQ(code_page_from_name(" PC850 "), CodePage::PC850);
    EXPECT_EQ(code_page_from_name("WPC1252"), CodePage::WPC1252);
    EXPECT_FALSE(code_page_from_name("utf-8"));
    EXPECT_FALSE(code_page_from_name(""));
}

struct WrapCase {
    const char* text;
    std::size_t columns;
    std::vector<std::string> lines;
};

// Words are taken while they fit: "Harina de maíz precocida blanca" is 31 columns, and " PAN"
// would make 35. Runs of blanks and tabs count as one space, and text with no words gives no
// lines. After a long word is split, its remainder shares the line with what follows, as "extra
// grande" shows.
TEST(TextWrap, AtThirtyTwoAndFortyEightColumns) {
    const std::vector<WrapCase> cases = {
        {"Harina de maíz precocida blanca PAN 1kg", 32, {"Harina de maíz precocida blanca", "PAN 1kg"}},
        {"Harina de maíz precocida blanca PAN 1kg", 48, {"Harina de maíz precocida blanca PAN 1kg"}},
        {"", 32, {}},
        {"   ", 48, {}},
        // Exactly a line; accented letters are one column each.
        {"Ñañañañañañañañañañañañañañañaña", 32, {"Ñañañañañañañañañañañañañañañaña"}},
        {"Ñañañañañañañañañañañañañañañañaa", 32, {"Ñañañañañañañañañañañañañañañaña", "a"}},
        // A word longer than the line is split, never dropped.
        {"Supercalifragilisticoespialidosoextra grande", 32, {"Supercalifragilisticoespialidoso", "extra grande"}},
        {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", 48,
         {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "AA"}},
        {"INVERSIONES Y DISTRIBUIDORA LA ESPERANZA DEL ÑOÑO, C.A.", 32,
         {"INVERSIONES Y DISTRIBUIDORA LA", "ESPERANZA DEL ÑOÑO, C.A."}},
        {"INVERSIONES Y DISTRIBUIDORA LA ESPERANZA DEL ÑOÑO, C.A.", 48,
         {"INVERSIONES Y DISTRIBUIDORA LA ESPERANZA DEL", "ÑOÑO, C.A."}},
        {"  dos   espacios\ty tab  ", 48, {"dos espacios y tab"}},
        {"Av. Bolívar, Edif. Centro, Local 3, Maracaibo, Zulia", 32,
         {"Av. Bolívar, Edif. Centro, Local", "3, Maracaibo, Zulia"}},
    };
    for (const WrapCase& c : cases) EXPECT_EQ(wrap_text(c.text, c.columns), c.lines) << c.text << " @" << c.columns;
}

struct PairCase {
    const char* left;
    const char* right;
    std::size_t columns;
    std::vector<std::string> lines;
};

// The gap fills the row to its full width: at 32 columns, "TOTAL USD:" takes 10 and "$12.50" takes
// 6, leaving 16 blanks. "Transferencia Banco Nacional C" is 30 wide and has no room for 5 more, so
// the amount moves to the next line after 27 blanks, still against the right edge.
TEST(TextWrap, TwoColumns) {
    const std::vector<PairCase> cases = {
        {"TOTAL USD:", "$12.50", 32, {"TOTAL USD:                $12.50"}},
        {"TOTAL USD:", "$12.50", 48, {"TOTAL USD:                                $12.50"}},
        {"Pago Móvil", "Bs 1,989.04", 32, {"Pago Móvil           Bs 1,989.04"}},
        // The right text goes on the left's last line when there is room...
        {"VUELTO (Efectivo Bolívar Billetes Nuevos):", "Bs 1,989.04", 32,
         {"VUELTO (Efectivo Bolívar", "Billetes Nuevos):    Bs 1,989.04"}},
        // ...else on a line of its own.
        {"VUELTO (Efectivo Bolívar en Caja):", "Bs 1,989.04", 32,
         {"VUELTO (Efectivo Bolívar en", "Caja):               Bs 1,989.04"}},
        {"Transferencia Banco Nacional C", "$1.00", 32, {"Transferencia Banco Nacional C", "                           $1.00"}},
        {"Nada", "", 32, {"Nada"}},
        // An indented left text stays indented on every line it takes.
        {"  2.0 x $1.25", "$2.50", 32, {"  2.0 x $1.25              $2.50"}},
        {"  Ref. 0123456789 0123456789 0123456789", "", 32, {"  Ref. 0123456789 0123456789", "  0123456789"}},
    };
    for (const PairCase& c : cases) {
        const auto got = two_columns(c.left, c.right, c.columns);
        EXPECT_EQ(got, c.lines) << c.left;
        for (const std::string& l : got) EXPECT_LE(text_columns(l), c.columns) << l;
    }
}

TEST(TextWrap, NothingIsLostAndNoLineIsTooLong) {
    const std::string text =
        "Queso blanco duro llanero rallado extra fino para arepas y cachapas de la casa, bolsa de 500 g";
    // The widths go down to 7, which is narrower than "cachapas" with its 8 letters and so forces
    // a word to be split.
    for (std::size_t cols : {32u, 48u, 20u, 7u}) {
        std::string joined;
        for (const std::string& l : wrap_text(text, cols)) {
            EXPECT_LE(text_columns(l), cols);
            joined += (joined.empty() ? "" : " ") + l;
        }
        // Where every word fits a line the words come back whole; narrower, only split.
        if (cols >= 9) EXPECT_EQ(joined, text) << cols;
        // A split word gets a false space when the lines are joined, so at 7 columns only the
        // letters and their order can be compared.
        auto letters = [](std::string t) { return vendara::replace_all(t, " ", ""); };
        EXPECT_EQ(letters(joined), letters(text)) << cols;
    }
}

TEST(EscPosReader, ReadsBackWhatTheEncoderWrote) {
    EscPosEncoder e;
    // `initialize` comes first because it resets the printer, and a table selected before it would
    // be lost. The table must in turn come before any accented text.
    e.initialize().code_page(CodePage::PC850).bold(true).line("AÑO").bold(false).line("¿Qué?").drawer_pulse().cut();
    const auto r = vendara::test::read_escpos(e.bytes());
    EXPECT_EQ(r.lines, (std::vector<std::string>{"AÑO", "¿Qué?"}));
    // Only the line written between `bold(true)` and `bold(false)` may be listed, which proves the
    // switch off as well as on.
    EXPECT_EQ(r.bold_lines, (std::vector<std::string>{"AÑO"}));
    EXPECT_EQ(r.drawer_pulses, 1);
    EXPECT_EQ(r.cuts, 1);
    EXPECT_EQ(r.code_pages, (std::vector<int>{2}));
}

}  // namespace
