// The byte layouts of both families against the makers' manuals' own examples.
#include <gtest/gtest.h>

#include "fiscal/hka_codec.h"
#include "fiscal/pnp_codec.h"

using namespace vendara::fiscal;

namespace {
// Builds a frame byte by byte. In a string literal a hex escape swallows the hex digits after it,
// so "\x03" followed directly by "006B" would not be read as ETX and four characters.
std::string bytes(std::initializer_list<int> v) {
    std::string s;
    for (int b : v) s += static_cast<char>(b);
    return s;
}
}  // namespace

// STX is left out of the LRC. For "I0X" it is 0x49 ^ 0x30 = 0x79, ^ 0x58 = 0x21, ^ 0x03 = 0x22.
// The "I0Z" value is had from that one by taking 'X' out and putting 'Z' in, since XOR undoes
// itself.
TEST(HkaCodec, FramesAndLrcAsTheManualShowsThem) {
    struct Case {
        std::string data;
        uint8_t lrc;
    };
    // The manual's X report (02 49 30 58 03 22) and frames worked out by hand from its rule:
    // XOR of DATA and ETX.
    const Case cases[] = {
        {"I0X", 0x22},
        {"I0Z", 0x22 ^ 'X' ^ 'Z'},
        {"S1", 'S' ^ '1' ^ 0x03},
        {"7", '7' ^ 0x03},
        {"199", '1' ^ '9' ^ '9' ^ 0x03},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(hka::lrc(c.data), c.lrc);
        std::string f = hka::frame(c.data);
        EXPECT_EQ(f, std::string(1, '\x02') + c.data + '\x03' + static_cast<char>(c.lrc));
        auto back = hka::parse_frame(f);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->data, c.data);
        // Flips the lowest bit of the last byte, the LRC, and leaves the data as it was, so the
        // checksum is the only reason to refuse the frame.
        f.back() = static_cast<char>(f.back() ^ 1);
        EXPECT_FALSE(hka::parse_frame(f)) << "a wrong LRC must be refused";
    }
    EXPECT_EQ(hka::frame("I0X"), bytes({0x02, 0x49, 0x30, 0x58, 0x03, 0x22}));
    EXPECT_FALSE(hka::parse_frame(bytes({0x49, 0x30, 0x03, 0x79})));  // no STX
}

// Each status byte is a set of flags over a constant 0x40. In the first, 0x20 is fiscal mode, 0x01
// an open fiscal document, 0x02 an open non-fiscal one and 0x08 a full memory. In the second, 0x01
// is paper, 0x02 mechanical and 0x20 a fiscal error. So 0x69 reads as 0x40 + 0x20 + 0x08 + 0x01:
// fiscal mode, memory full, document open.
TEST(HkaCodec, StatusAndErrorBytesOfTheManualsTables) {
    struct Case {
        uint8_t sts1, sts2;
        // idle means that neither kind of document is open. It says nothing about the memory: 0x68
        // is full and still idle.
        bool fiscal, in_doc, in_nonfiscal, full, paper, mech, fiscal_err, idle;
    };
    const Case cases[] = {
        {0x40, 0x40, false, false, false, false, false, false, false, true},
        {0x41, 0x40, false, true, false, false, false, false, false, false},
        {0x42, 0x40, false, false, true, false, false, false, false, false},
        {0x60, 0x40, true, false, false, false, false, false, false, true},
        {0x68, 0x40, true, false, false, true, false, false, false, true},
        {0x61, 0x41, true, true, false, false, true, false, false, false},
        {0x69, 0x42, true, true, false, true, false, true, false, false},
        {0x62, 0x43, true, false, true, false, true, true, false, false},
        {0x6A, 0x60, true, false, true, true, false, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.sts1) << "/" << int(c.sts2));
        auto s = hka::parse_status(std::string{static_cast<char>(c.sts1), static_cast<char>(c.sts2)});
        EXPECT_EQ(s.fiscal_mode(), c.fiscal);
        EXPECT_EQ(s.in_fiscal_document(), c.in_doc);
        EXPECT_EQ(s.in_non_fiscal_document(), c.in_nonfiscal);
        EXPECT_EQ(s.memory_full(), c.full);
        EXPECT_EQ(s.paper_out(), c.paper);
        EXPECT_EQ(s.mechanical(), c.mech);
        EXPECT_EQ(s.fiscal_error(), c.fiscal_err);
        EXPECT_EQ(s.idle(), c.idle);
    }
    // These flags have their own bits in the second byte: 0x08 for the drawer and 0x04 for the
    // fiscal memory. 0x6C has both set, and the drawer bit must not hide the memory error.
    EXPECT_TRUE(hka::parse_status("\x60\x48").drawer_error());
    EXPECT_TRUE(hka::parse_status("\x60\x64").fiscal_memory_error());
    EXPECT_TRUE(hka::parse_status("\x60\x6C").fiscal_memory_error());
}

// An item is a tax mark, ten digits of price in cents, eight digits of quantity in thousandths,
// and the name. The cheese line, price 1234567 and quantity 1500, is thus "!", "0001234567",
// "00001500" and the text. Invoices mark the rates E, G, R and A with a space, "!", a double quote
// and "#"; credit notes use "d" and a digit, 0 for E and 2 for R. Names lose their accents, so
// "Piña" is sent as "Pina".
TEST(HkaCodec, DocumentCommandsMatchTheManualsExamples) {
    ModelCaps caps = caps_for(Protocol::Hka, "SRP812");
    struct Case {
        // The order is name, quantity in thousandths, unit price in cents and tax letter; the
        // command puts the price before the quantity.
        FiscalLine line;
        DocumentKind kind;
        std::string expected;
    };
    // The manual's invoice (Tabla 29) and credit note: price 8+2, quantity 5+3.
    const Case cases[] = {
        {{"Producto Exento", 1000, 1000, 'E'}, DocumentKind::Invoice, " 000000100000001000Producto Exento"},
        {{"Producto General", 1000, 2000, 'G'}, DocumentKind::Invoice, "!000000200000001000Producto General"},
        {{"Producto Reducida", 1000, 3000, 'R'}, DocumentKind::Invoice, "\"000000300000001000Producto Reducida"},
        {{"Producto Adicional", 1000, 4000, 'A'}, DocumentKind::Invoice, "#000000400000001000Producto Adicional"},
        {{"Producto Exento", 1000, 1000, 'E'}, DocumentKind::CreditNote, "d0000000100000001000Producto Exento"},
        {{"Producto Reducida", 1000, 3000, 'R'}, DocumentKind::CreditNote, "d2000000300000001000Producto Reducida"},
        {{"Queso Blanco Llanero", 1500, 1234567, 'G'}, DocumentKind::Invoice, "!000123456700001500Queso Blanco Llanero"},
        {{"Piña", 250, 99, 'G'}, DocumentKind::Invoice, "!000000009900000250Pina"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(hka::item(caps, c.line, c.kind).value_or("<none>"), c.expected);
    }
    // The largest price that fits ten digits is 9999999999 cents; this one has twelve digits. The
    // caller gets an empty optional and must check it before sending.
    EXPECT_FALSE(hka::item(caps, {"Demasiado", 1000, 100000000000LL, 'G'}, DocumentKind::Invoice))
        << "a price beyond 8 + 2 digits must be refused, not cut";
    // A quantity of zero is refused as well, although its digits would fit.
    EXPECT_FALSE(hka::item(caps, {"Cero", 0, 100, 'G'}, DocumentKind::Invoice));

    // A "2", the means of payment in two digits and the amount in twelve digits of cents: 2062
    // with means 1 gives "2", "01", "000000002062". A direct payment is a "1" and the means, with
    // no amount.
    EXPECT_EQ(hka::partial_payment(1, 2062).value(), "201000000002062");
    EXPECT_EQ(hka::partial_payment(11, 5100).value(), "211000000005100");
    EXPECT_EQ(hka::direct_payment(22), "122");
    EXPECT_EQ(hka::close_igtf(), "199");
    // The discount amount is shorter than a payment's, nine digits of cents after "q-".
    EXPECT_EQ(hka::discount_amount(1000).value(), "q-000001000");
    EXPECT_EQ(hka::customer_rif("J-123456789"), "iR*J-123456789");
    EXPECT_EQ(hka::customer_name("The Factory HKA"), "iS*The Factory HKA");
    EXPECT_EQ(hka::ref_invoice("01020000001"), "iF*01020000001");
    // Dates are held year first in the program and turned to day/month/year for this machine.
    EXPECT_EQ(hka::ref_date("2022-06-23"), "iD*23/06/2022");
    EXPECT_EQ(hka::ref_serial("Z1F1234567"), "iI*Z1F1234567");
    EXPECT_EQ(hka::report_x(), "I0X");
    EXPECT_EQ(hka::report_z(), "I0Z");
}

// Formats a status block, strips its line feeds and parses both forms. Without separators a field
// can be found only by its position, so a change of one width moves what follows it. The numbers
// are different from each other, so a value read from a neighbour's place would not pass.
TEST(HkaCodec, S1BlockWithAndWithoutSeparators) {
    hka::S1 s;
    s.cashier = 1;
    s.last_invoice = 1325;
    s.last_credit_note = 43;
    s.z_counter = 17;
    s.rif = "J-312171197";
    s.serial = "Z1F9999988";
    s.time = "144200";
    s.date = "160816";
    std::string with_lf = hka::format_s1(s);
    std::string without;
    for (char c : with_lf)
        if (c != '\n') without += c;
    EXPECT_EQ(without.size(), 114u) << "the direct-protocol field ranges of the SRP812 family end at byte 113";
    for (const std::string& block : {with_lf, without}) {
        auto back = hka::parse_s1(block);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->cashier, 1);
        EXPECT_EQ(back->last_invoice, 1325);
        EXPECT_EQ(back->last_credit_note, 43);
        EXPECT_EQ(back->z_counter, 17);
        EXPECT_EQ(back->rif, "J-312171197");
        EXPECT_EQ(back->serial, "Z1F9999988");
        EXPECT_EQ(back->date, "160816");
    }
    // A block of another type must give no result, not a structure with default values.
    EXPECT_FALSE(hka::parse_s1("S2 nada"));
}

// The sum adds up the bytes from STX to ETX, both included, and follows the frame as four
// upper-case hex digits. For the close command 0x02 + 0x21 + 0x45 + 0x03 = 0x6B, sent as "006B".
TEST(PnpCodec, ChecksumsOfTheManualsAppendixB) {
    struct Case {
        std::string frame_without_sum;
        uint16_t sum;
    };
    std::string open = bytes({0x02, 0x21, 0x40});
    // 0x1C goes before each field and 0x7F stands for a field with nothing in it. The nine pairs
    // add 9 × 0x9B = 0x573 to the 0x66 of the other four bytes, which makes 0x05D9.
    for (int i = 0; i < 9; ++i) open += bytes({0x1C, 0x7F});
    open += '\x03';
    const Case cases[] = {
        {open, 0x05D9},  // open an invoice, nine empty fields
        {bytes({0x02, 0x21, 0x40, 0x1C, '1', '0', '0', '0', 0x1C, '0', '0', '0', '0', 0x03}), 0x021F},
        {bytes({0x02, 0x21, 0x42, 0x1C, '1', '0', '0', '0', 0x1C, '0', '0', '0', '0', 0x1C, '0', '0', '1', 0x03}), 0x02CE},
        {bytes({0x02, 0x21, 0x45, 0x03}), 0x006B},  // close
        {bytes({0x02, 0x21, 0x45, 0x1C, '1', '0', '0', '0', 0x1C, '0', '0', '0', '0', 0x1C, '0', '0', '0', '2', 0x03}),
         0x0302},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(pnp::hex4(c.sum));
        EXPECT_EQ(pnp::checksum(c.frame_without_sum), c.sum);
        std::string whole = c.frame_without_sum + pnp::hex4(c.sum);
        EXPECT_TRUE(pnp::parse_frame(whole));
        // Picks a digit that surely differs from the one there: '0' becomes '1', anything else
        // becomes '0'.
        whole.back() = whole.back() == '0' ? '1' : '0';
        EXPECT_FALSE(pnp::parse_frame(whole)) << "a wrong sum must be refused";
    }
    // Our own encoder gives the manual's bytes.
    EXPECT_EQ(pnp::frame(0x21, 0x45, {}), bytes({0x02, 0x21, 0x45, 0x03}) + "006B");
    // The caller passes empty strings and the encoder writes the 0x7F marks; the parser turns them
    // back below, so callers do not meet the mark.
    EXPECT_EQ(pnp::frame(0x21, 0x40, std::vector<std::string>(9)), open + "05D9");
    auto m = pnp::parse_frame(open + "05D9");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->fields, std::vector<std::string>(9)) << "0x7F is an empty field";
}

// A reply carries the printer's status word and the fiscal one as its first two fields, in hex,
// and the rest is data. Here "1000" becomes 0x1000 and "0002" is handed on as data, not taken for
// an error.
TEST(PnpCodec, RepliesStatusWordsAndErrors) {
    auto r = pnp::parse_reply(*pnp::parse_frame(
        bytes({0x02, 0x21, 0x45, 0x1C, '1', '0', '0', '0', 0x1C, '0', '0', '0', '0', 0x1C, '0', '0', '0', '2', 0x03}) +
        "0302"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->printer.bits, 0x1000);
    EXPECT_EQ(r->data, std::vector<std::string>{"0002"});
    EXPECT_FALSE(r->error);

    struct Bits {
        uint16_t printer, fiscal;
        bool paper, offline, failure, z, open, nonfiscal, invalid_state, full;
    };
    // One bit is set in each row, and the other seven answers must stay false. The word counts as
    // much as the bit: 0x1000 means an open invoice in the fiscal word, while paper, offline and
    // failure are read from the printer word.
    const Bits cases[] = {
        {0x4000, 0x0000, true, false, false, false, false, false, false, false},
        {0x0008, 0x0000, false, true, false, false, false, false, false, false},
        {0x0004, 0x0000, false, false, true, false, false, false, false, false},
        {0x0000, 0x0800, false, false, false, true, false, false, false, false},
        {0x0000, 0x1000, false, false, false, false, true, false, false, false},
        {0x0000, 0x2000, false, false, false, false, false, true, false, false},
        {0x0000, 0x0020, false, false, false, false, false, false, true, false},
        {0x0000, 0x0080, false, false, false, false, false, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(pnp::hex4(c.printer) + "/" + pnp::hex4(c.fiscal));
        // Goes through the encoder and the frame parser first, so the words reach parse_reply as
        // they would from the machine.
        auto m = pnp::parse_frame(pnp::frame(0x22, 0x38, {pnp::hex4(c.printer), pnp::hex4(c.fiscal)}));
        ASSERT_TRUE(m);
        auto rep = pnp::parse_reply(*m);
        ASSERT_TRUE(rep);
        EXPECT_EQ(rep->printer.paper_out(), c.paper);
        EXPECT_EQ(rep->printer.offline(), c.offline);
        EXPECT_EQ(rep->printer.failure(), c.failure);
        EXPECT_EQ(rep->fiscal.z_required(), c.z);
        EXPECT_EQ(rep->fiscal.invoice_open(), c.open);
        EXPECT_EQ(rep->fiscal.non_fiscal_open(), c.nonfiscal);
        EXPECT_EQ(rep->fiscal.invalid_for_state(), c.invalid_state);
        EXPECT_EQ(rep->fiscal.memory_full(), c.full);
    }
    // After the status words come the error number and its text, and the number ends up in error.
    // The fiscal word 0800 is the flag for a required Z report, in line with the message for 104.
    auto err = pnp::parse_reply(*pnp::parse_frame(pnp::frame(0x23, 0x40, {"0000", "0800", "104", "ERROR104"})));
    ASSERT_TRUE(err && err->error);
    EXPECT_EQ(*err->error, 104);
    EXPECT_EQ(pnp::error_text(104), "Es necesario un reporte Z");
    EXPECT_EQ(pnp::error_text(121), "Tasa no válida");
}

TEST(PnpCodec, CommandFieldsAndSequenceNumbers) {
    ModelCaps caps = caps_for(Protocol::Pnp);
    // The name is cut to 20 characters here, while an HKA price that is too long is refused: a
    // shorter name does not change the amount. Quantity, price and rate go without leading zeros,
    // the rate in hundredths of a percent, so 1600 is 16 %.
    auto item = pnp::item_fields(caps, {"Manzanas rojas importadas", 1000, 1550, 'G'}, 1600);
    ASSERT_TRUE(item);
    EXPECT_EQ(*item, (std::vector<std::string>{"Manzanas rojas impor", "1000", "1550", "1600", "M"}));
    // Zero gives a plain close with "T"; an amount changes the mark to "U" and adds the amount as
    // a second field.
    EXPECT_EQ(pnp::close_fields(0), std::vector<std::string>{"T"});
    EXPECT_EQ(pnp::close_fields(11600), (std::vector<std::string>{"U", "11600"}));
    FiscalDocument cn;
    cn.kind = DocumentKind::CreditNote;
    cn.customer_name = "Bodega La Esquina";
    cn.customer_rif = "J-123456789";
    cn.ref_invoice_number = "1325";
    cn.ref_machine_serial = "PNP0001234";
    cn.ref_invoice_date = "2026-12-20";
    // Fields are counted from zero: the invoice being credited is in 2, its machine's serial in 3
    // and its date in 4, turned from 2026-12-20 to two-digit year, month and day. "D" in 6 goes
    // with a credit note.
    auto open = pnp::open_fields(cn, "101500");
    ASSERT_EQ(open.size(), 9u);
    EXPECT_EQ(open[2], "1325");
    EXPECT_EQ(open[3], "PNP0001234");
    EXPECT_EQ(open[4], "261220");
    EXPECT_EQ(open[6], "D");
    struct Seq {
        uint8_t in, out;
    };
    // Sequence numbers run from 0x20 to 0x7F and then start again at 0x20, so they stay clear of
    // control bytes such as STX, ETX and the field separator. A value below the range, such as
    // 0x00, also leads to 0x20.
    for (auto s : {Seq{0x20, 0x21}, Seq{0x7E, 0x7F}, Seq{0x7F, 0x20}, Seq{0x00, 0x20}}) EXPECT_EQ(pnp::next_seq(s.in), s.out);
}
