// The restaurant's tickets on the roll: the kitchen ticket (no prices, notes under their lines,
// the table large) and the pre-bill headed by the business's name, read back from their bytes at
// both widths; which printer each goes to as the settings say; both sent to a printer listening
// on loopback, and a printer that refuses told in Spanish.
#include <gtest/gtest.h>

#include "escpos_reader.h"
#include "loopback_printer.h"
#include "printing/table_tickets.h"
#include "util/strings.h"

namespace vendara::test {
namespace {

using namespace vendara::printing;

// A fixed instant keeps the tickets the same on every run. It is noon at UTC-4; the checks here do
// not read the printed time, so the machine's zone does not matter.
std::chrono::system_clock::time_point noon() {
    return std::chrono::system_clock::from_time_t(1766332800);  // 2025-12-21 16:00 UTC
}

// Changes the columns alone, so the tests also see the default options, such as no drawer pulse on
// a kitchen ticket.
ReceiptOptions width(std::size_t columns) {
    ReceiptOptions o;
    o.columns = columns;
    return o;
}

// Decodes before counting, because an accented letter takes two bytes but one column: "Pabellón"
// is 8 columns and 9 bytes.
void lines_fit(const EscPosReading& r, std::size_t columns) {
    for (const std::string& l : r.lines) EXPECT_LE(utf8_decode(l).size(), columns) << l;
}

// Covers the cases a kitchen line can present: a note, an empty note and a fractional quantity.
// With its "2 x " the first line is 51 characters, so it wraps at 48 columns as well as at 32.
KitchenTicket mesa_cuatro() {
    KitchenTicket t;
    // Sixteen characters, exactly what fits in double width on a 32-column roll.
    t.mesa = "Mesa 4 · Terraza";
    t.lineas = {{"2", "Hamburguesa doble con queso amarillo y tocineta", "sin cebolla, término medio"},
                {"1", "Jugo de parchita", ""},
                {"0.5", "Pabellón criollo", "extra tajadas"}};
    return t;
}

// The lines add up to the total: 2 x 6.50 + 1 x 1.75 + 0.5 x 9.00 = 19.25. The total is set by
// hand, so a change to a line needs a change here too. The business name is a parameter because an
// empty one changes the heading.
PrecuentaData cuenta_mesa(const std::string& empresa) {
    PrecuentaData d;
    d.mesa_nombre = "Mesa 4";
    d.items = {DocumentLine(Value(2), "Hamburguesa doble con queso amarillo y tocineta", 6.5),
               DocumentLine(Value(1), "Jugo de parchita", 1.75),
               DocumentLine(Value(0.5), "Pabellón criollo", 9.0)};
    d.total = 19.25;
    d.empresa_nombre = empresa;
    return d;
}

TEST(KitchenTicketTest, PrintsWhatToPrepareWithNotesAndNoPrices) {
    for (std::size_t columns : {32u, 48u}) {
        SCOPED_TRACE(columns);
        const EscPosReading r = read_escpos(kitchen_ticket_bytes(mesa_cuatro(), width(columns), noon()));
        const std::string text = r.text();
        EXPECT_EQ(r.lines.front(), "COMANDA DE COCINA");
        // The table's name is printed in capitals, and the "·" must survive the code page.
        EXPECT_NE(text.find("MESA 4 · TERRAZA"), std::string::npos) << text;
        // Every line and note is there whole, wherever the width broke it (lines break at spaces,
        // so the text without spaces holds each of them without spaces).
        auto squeeze = [](const std::string& s) {
            std::string out;
            for (char c : s)
                if (c != ' ') out += c;
            return out;
        };
        // Joining the squeezed lines removes the line ends too, so a product broken over two lines
        // becomes one unbroken run of characters to search.
        std::string joined;
        for (const std::string& l : r.lines) joined += squeeze(l);
        // The quantity is searched together with the product, so a quantity printed beside the
        // wrong product fails.
        EXPECT_NE(joined.find(squeeze("2 x Hamburguesa doble con queso amarillo y tocineta")), std::string::npos) << text;
        EXPECT_NE(joined.find(squeeze("* sin cebolla, término medio")), std::string::npos) << text;
        EXPECT_NE(joined.find(squeeze("1 x Jugo de parchita")), std::string::npos) << text;
        EXPECT_NE(joined.find(squeeze("0.5 x Pabellón criollo")), std::string::npos) << text;
        EXPECT_NE(joined.find(squeeze("* extra tajadas")), std::string::npos) << text;
        // Counts the ticket's lines, not units: the quantities 2, 1 and 0.5 would add up to 3.5.
        EXPECT_NE(text.find("3 líneas"), std::string::npos);
        // The kitchen sees no money.
        EXPECT_EQ(text.find('$'), std::string::npos) << text;
        EXPECT_EQ(r.cuts, 1);
        EXPECT_EQ(r.drawer_pulses, 0);
        lines_fit(r, columns);
        // The table is twice as wide: at most half the columns a line.
        for (const std::string& l : r.lines)
            if (l.find("MESA") != std::string::npos) EXPECT_LE(utf8_decode(l).size(), columns / 2) << l;
    }
    // A line with no note prints no note line.
    const std::string text = read_escpos(kitchen_ticket_bytes(mesa_cuatro(), width(48), noon())).text();
    // The juice has an empty note and sits between two products that have one, so a stray note
    // mark would come on the line right after it.
    EXPECT_EQ(text.find("Jugo de parchita\n    *"), std::string::npos);
}

// A kitchen ticket built from a pre-bill keeps the table, quantities and names. Its lines have no
// field for a price, and the notes stay empty.
TEST(KitchenTicketTest, FromAPreBillsLines) {
    const KitchenTicket t = kitchen_ticket_from(cuenta_mesa(""));
    // Must hold before the lines are indexed below.
    ASSERT_EQ(t.lineas.size(), 3u);
    EXPECT_EQ(t.mesa, "Mesa 4");
    // Quantities become short text: 2 gives "2", not "2.00", while 0.5 keeps its decimal.
    EXPECT_EQ(t.lineas[0].cantidad, "2");
    EXPECT_EQ(t.lineas[2].cantidad, "0.5");
    EXPECT_EQ(t.lineas[1].texto, "Jugo de parchita");
    EXPECT_TRUE(t.lineas[0].nota.empty());
}

TEST(PreBillTest, HeadedByTheBusinessWithEveryLineAndTheTotal) {
    const std::string empresa = "Inversiones y Distribuidora La Esperanza del Sur, C.A.";
    for (std::size_t columns : {32u, 48u}) {
        SCOPED_TRACE(columns);
        const EscPosReading r = read_escpos(pre_bill_bytes(cuenta_mesa(empresa), width(columns), noon()));
        const std::string text = r.text();
        // The business's name, wrapped whole, comes first and in bold; then "PRECUENTA".
        std::string heading;
        std::size_t i = 0;
        // Collects the lines above "PRECUENTA" and joins them with single spaces, which rebuilds
        // the wrapped name. The name has 54 characters, so it takes more than one line at both
        // widths.
        for (; i < r.lines.size() && r.lines[i] != "PRECUENTA"; ++i) heading += (heading.empty() ? "" : " ") + r.lines[i];
        EXPECT_EQ(heading, "INVERSIONES Y DISTRIBUIDORA LA ESPERANZA DEL SUR, C.A.") << text;
        // The index reaches the end if no line is exactly "PRECUENTA"; without this check the
        // heading would have swallowed the whole ticket.
        ASSERT_LT(i, r.lines.size()) << text;
        // The first bold line being the first printed line shows that the bold starts with the
        // business name.
        EXPECT_EQ(r.bold_lines.front(), r.lines.front());
        EXPECT_NE(text.find("MESA 4"), std::string::npos);
        EXPECT_NE(text.find("Jugo de parchita"), std::string::npos);
        EXPECT_NE(text.find("Pabellón criollo"), std::string::npos);
        EXPECT_NE(text.find("$13.00"), std::string::npos) << text;  // 2 x 6.50
        EXPECT_NE(text.find("$4.50"), std::string::npos) << text;   // 0.5 x 9.00
        // This one comes from the data's total, while the two amounts above are quantity times
        // price.
        EXPECT_NE(text.find("$19.25"), std::string::npos) << text;
        EXPECT_NE(text.find("TOTAL A PAGAR:"), std::string::npos);
        EXPECT_NE(text.find("Documento no válido como factura"), std::string::npos);
        EXPECT_EQ(r.cuts, 1);
        lines_fit(r, columns);
    }
    // Without a business name the heading is "PRECUENTA", once.
    const EscPosReading r = read_escpos(pre_bill_bytes(cuenta_mesa(""), width(48), noon()));
    EXPECT_EQ(r.lines.front(), "PRECUENTA");
    int seen = 0;
    // Adds one for each matching line. Two would mean the title was used as the heading and then
    // printed again.
    for (const std::string& l : r.lines) seen += l == "PRECUENTA";
    EXPECT_EQ(seen, 1);
}

TEST(TableTicketPrintersTest, EachTicketGoesWhereTheSettingsSay) {
    const nlohmann::json till_escpos = {{"modo", "escpos"}, {"uri", "tcp://10.0.0.5:9100"}, {"ancho_mm", 58}};
    // Keeps an address although the mode is PDF, so the cases show that the mode decides and not
    // the presence of an address.
    const nlohmann::json till_pdf = {{"modo", "pdf"}, {"uri", "tcp://10.0.0.5:9100"}};
    const nlohmann::json kitchen_own = {{"destino", "propia"}, {"uri", "tcp://10.0.0.9:9100"}, {"ancho_mm", 80},
                                        {"tabla", "cp850"}};
    const nlohmann::json kitchen_till = {{"destino", "ticket"}};
    struct Case {
        const char* what;
        nlohmann::json settings;
        std::optional<std::string> pre_bill;  // the printer's address; none: the PDF
        std::optional<std::string> kitchen;
    } cases[] = {
        {"nothing saved: PDF as before", nlohmann::json::object(), std::nullopt, std::nullopt},
        {"PDF till, kitchen on it", {{"impresora_tickets", till_pdf}, {"impresora_cocina", kitchen_till}}, std::nullopt,
         std::nullopt},
        {"thermal till, kitchen on it", {{"impresora_tickets", till_escpos}, {"impresora_cocina", kitchen_till}},
         "tcp://10.0.0.5:9100", "tcp://10.0.0.5:9100"},
        {"thermal till, no kitchen section", {{"impresora_tickets", till_escpos}}, "tcp://10.0.0.5:9100",
         "tcp://10.0.0.5:9100"},
        {"thermal till, kitchen's own", {{"impresora_tickets", till_escpos}, {"impresora_cocina", kitchen_own}},
         "tcp://10.0.0.5:9100", "tcp://10.0.0.9:9100"},
        {"PDF till, kitchen's own", {{"impresora_tickets", till_pdf}, {"impresora_cocina", kitchen_own}}, std::nullopt,
         "tcp://10.0.0.9:9100"},
    };
    // The pre-bill follows the till: a printer in escpos mode, otherwise none, meaning the PDF.
    // The kitchen follows the till too, also when it has no section of its own, unless its
    // destination is "propia"; then its own address wins even over a PDF till.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto p = pre_bill_printer(c.settings);
        const auto k = kitchen_printer(c.settings);
        EXPECT_EQ(p ? std::optional<std::string>(p->uri) : std::nullopt, c.pre_bill);
        EXPECT_EQ(k ? std::optional<std::string>(k->uri) : std::nullopt, c.kitchen);
        // Applies to the kitchen's own printer only; when the kitchen shares the till's printer,
        // the drawer setting is not checked here.
        if (k) EXPECT_FALSE(k->uri == "tcp://10.0.0.9:9100" && k->open_drawer_on_cash) << "the kitchen has no drawer";
    }
    // The kitchen's own printer keeps its width and table.
    const auto k = kitchen_printer({{"impresora_cocina", kitchen_own}});
    // Guards the dereferences below. The settings hold no till section at all, so the kitchen's
    // own printer does not depend on one.
    ASSERT_TRUE(k);
    EXPECT_EQ(k->paper_mm, 80);
    EXPECT_EQ(k->code_page, CodePage::PC850);
    // Written and read back the same.
    KitchenPrinterSettings s;
    // These values differ from the section read above in address, width and code page, so the
    // round trip cannot pass on leftovers.
    s.destino = KitchenDestination::OwnPrinter;
    s.uri = "cups:Cocina";
    s.paper_mm = 58;
    s.code_page = CodePage::WPC1252;
    // The writer returns just the section, while the reader takes the whole settings object, so
    // the section is put back under its key.
    const KitchenPrinterSettings back = kitchen_printer_settings_from_json({{"impresora_cocina", kitchen_printer_settings_to_json(s)}});
    EXPECT_EQ(back.destino, s.destino);
    EXPECT_EQ(back.uri, s.uri);
    EXPECT_EQ(back.paper_mm, 58);
    EXPECT_EQ(back.code_page, CodePage::WPC1252);
}

TEST(TableTicketPrintersTest, SentToALoopbackPrinterOrToldWhyNot) {
    LoopbackPrinter printer;
    ReceiptPrinterSettings s;
    s.mode = ReceiptMode::EscPos;
    s.uri = printer.uri();
    s.paper_mm = 58;
    s.code_page = CodePage::PC850;
    // The kitchen ticket goes first and the pre-bill second; the jobs are read below in that
    // order.
    ASSERT_TRUE(print_kitchen_ticket(s, mesa_cuatro(), noon()).ok);
    ASSERT_TRUE(print_pre_bill(s, cuenta_mesa("Bodega Ñandú"), noon()).ok);
    // Waits for both jobs, and the size is asserted before either is indexed.
    const auto jobs = printer.wait_jobs(2);
    ASSERT_EQ(jobs.size(), 2u);
    const EscPosReading kitchen = read_escpos(jobs[0]);
    EXPECT_EQ(kitchen.code_pages, std::vector<int>{2});  // PC850 chosen
    EXPECT_EQ(kitchen.lines.front(), "COMANDA DE COCINA");
    // 58 mm paper means 32 columns; here the width comes from the printer settings instead of
    // being passed as an option.
    lines_fit(kitchen, 32);
    const EscPosReading bill = read_escpos(jobs[1]);
    EXPECT_EQ(bill.lines.front(), "BODEGA ÑANDÚ");

    // The same ticket that printed above now goes to a port that refuses, so the address alone
    // accounts for the failure.
    s.uri = "tcp://127.0.0.1:" + std::to_string(LoopbackPrinter::refused_port());
    const Result refused = print_kitchen_ticket(s, mesa_cuatro(), noon());
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.message.find("la impresora rechazó la conexión"), std::string::npos) << refused.message;
    // With no address the result is a failure whose message names the document and the settings
    // screen. The text is compared whole, so rewording it means changing this line.
    s.uri.clear();
    const Result none = print_pre_bill(s, cuenta_mesa(""), noon());
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.message, "No hay impresora configurada para la precuenta (Configuración → Impresora de Tickets).");
}

}  // namespace
}  // namespace vendara::test
