// A sample day worked out by hand, on both engines: three sales (exempt and general goods with
// IGTF; a client's sale by weight at three rates paid by Pago Móvil; one later voided), read
// back from the ticket (pdftotext), the "Libro de Ventas" (pdftotext, unzip) and the day's totals.
//
// Rate 40 Bs/$, prices hold the IVA, IGTF 3 % on dollar tenders.
//   V1  2 Harina (E) × 1.50 = 3.00 exempt; 1 Jabón (G) 11.60 = 10.00 + 1.60   total 14.60, IGTF 0.44
//   V2  0.75 kg Queso (G) × 9.18 = 6.89 = 5.94 + 0.95; 1 Whisky (A) 26.20 = 20.00 + 6.20;
//       2 Pasta (R) × 2.70 = 5.40 = 5.00 + 0.40                               total 38.49, Bs 1,539.60
//   V3  1 Jabón (G) 11.60, IGTF 0.35, voided the same day
// Day, net: exempt 3.00; G 15.94 + 2.55; R 5.00 + 0.40; A 20.00 + 6.20; total 53.09; IGTF 0.44.
// In bolívares: V1 584.00 (IVA 64.00), V2 1,539.60 (IVA 38.00 + 16.00 + 248.00): 2,123.60, IVA 366.00.
#include <gtest/gtest.h>

#include <regex>

#include "../documents/document_reading.h"
#include "documents/closure_report.h"
#include "documents/sales_book.h"
#include "documents/sales_report.h"
#include "documents/sales_xlsx.h"
#include "documents/ticket.h"
#include "records/sale_receipt.h"
#include "store_fixture.h"

using namespace vendara;
using namespace vendara::test;

// Adds what the sample day needs on top of the store fixture: products with a tax letter, sales
// with one tender at rate 40, the shop's details for the documents, and a directory for the files
// they are written to.
class TaxDayTest : public StoreTest {
protected:
    // The product is inserted first and its tax letter set afterwards, because the shared product
    // helper knows nothing of taxes. The letter and exento_iva must agree, so 'E' sets the flag to
    // 1 and the other letters set it to 0.
    int64_t item(const std::string& name, char cat, double price) {
        int64_t id = product(name, 100, price);
        exec("UPDATE producto SET producto_impuesto = %s, exento_iva = %s WHERE producto_id = %s",
             {std::string(1, cat), cat == 'E' ? 1 : 0, id});
        return id;
    }
    // Looks the id up by name, so the test does not depend on the order in which the payment
    // methods were seeded.
    int64_t method(const std::string& name) {
        return scalar("SELECT metodo_pago_id FROM metodo_pago WHERE metodo_pago_nombre = %s", {name}).as_int();
    }
    // Sells for cash terms in the given session with a single tender. A refused sale is reported
    // by EXPECT, since ASSERT cannot be used in a function that returns a value; the test then
    // goes on with whatever receipt the result holds.
    SaleReceipt sell(std::vector<SaleLine> lines, std::optional<int64_t> cliente, SaleTender pago, int64_t sid) {
        SaleData s = sale(std::move(lines), cliente, "Contado", sid);
        // The bolívar figures checked later depend on this rate: 38.49 × 40 = 1,539.60.
        s.tasa = 40;
        s.pagos = {pago};
        auto r = db->process_sale(s);
        EXPECT_TRUE(r.ok) << r.message;
        return r.value;
    }
    BusinessConfig shop{"Bodega La Ceiba", "J-30123456-1", "Calle 5, Mérida", "0274-5550000"};
    TempDir out_;
};

TEST_P(TaxDayTest, TheTicketTheBookAndTheDayShowTheFiguresWorkedOutByHand) {
    // The clock is set before the first sale, so that the sales and the later void all fall on 16
    // November.
    set_now(local_time(2026, 11, 16, 9, 30, 0));
    // IGTF has to be on before the first sale, or V1 and V3 would owe only their goods and the
    // tenders of 15.04 and 11.95 would be too much.
    ASSERT_TRUE(db->update_config("igtf_activo", 1).ok);
    const int64_t harina = item("Harina", 'E', 1.50), jabon = item("Jabón", 'G', 11.60),
                  queso = item("Queso", 'G', 9.18), whisky = item("Whisky", 'A', 26.20), pasta = item("Pasta", 'R', 2.70);
    const int64_t andes = exec("INSERT INTO cliente (cliente_nombre, cliente_numero_documento) VALUES "
                               "('Comercial Los Andes', 'J-30123456-1')");
    const int64_t sid = open_session(1, 50);
    // A template for the dollar tenders. V1 and V3 copy it and fill in the amount, so its own 0 is
    // never paid.
    const SaleTender usd{method("Efectivo Divisa"), "", "USD", 0, std::nullopt};

    SaleTender cash1 = usd;
    cash1.monto = 15.04;  // 14.60 + 0.44
    SaleReceipt v1 = sell({line(harina, 2, 1.50, "Harina"), line(jabon, 1, 11.60, "Jabón")}, std::nullopt, cash1, sid);
    // The weighed line is 0.75 × 9.18 = 6.885, which counts as 6.89. With 26.20 and 5.40 that
    // makes 38.49, although the total summed by the sale helper is the unrounded 38.485.
    SaleReceipt v2 = sell({line(queso, 0.75, 9.18, "Queso"), line(whisky, 1, 26.20, "Whisky"), line(pasta, 2, 2.70, "Pasta")},
                          andes, {method("Pago Móvil"), "", "VES", 1539.60, std::string("445566")}, sid);
    SaleTender cash3 = usd;
    cash3.monto = 11.95;  // 11.60 + 0.35
    SaleReceipt v3 = sell({line(jabon, 1, 11.60, "Jabón")}, std::nullopt, cash3, sid);
    // Moves the time on to the evening of the same day, so the void lands in the same daily totals
    // as the sale it cancels.
    set_now(local_time(2026, 11, 16, 17, 45, 0));
    ASSERT_TRUE(void_sale(v3.venta_id).ok);

    // --- the ticket of V2: letters, bases and taxes in dollars and bolívares, the client ---
    auto receipt = db->get_sale_receipt(v2.codigo);
    ASSERT_TRUE(receipt);
    const fs::path ticket = out_ / "v2.pdf";
    write_ticket_pdf(sale_ticket_data(*receipt, shop), local_time(2026, 11, 16, 10, 0, 0), ticket);
    std::string text = pdf_text(ticket);
    // The texts are listed in the order they are printed: client, goods with their letters, then
    // base and tax per rate in dollars and bolívares, then the totals. Order matters because short
    // amounts could otherwise match elsewhere on the ticket. The bolívar figures are the rounded
    // dollars times 40, as in 5.94 × 40 = 237.60.
    EXPECT_TRUE(appear_in_order(text, {"CLIENTE: Comercial Los Andes", "RIF/C.I.: J-30123456-1", "Queso", "$6.89 G",
                                       "Whisky", "$26.20 A", "Pasta", "$5.40 R", "USD", "Bs", "BI G (16%)", "$5.94",
                                       "237.60", "IVA G (16%)", "$0.95", "38.00", "BI R (8%)", "$5.00", "200.00",
                                       "IVA R (8%)", "$0.40", "16.00", "BI A (31%)", "$20.00", "800.00", "IVA A (31%)",
                                       "$6.20", "248.00", "TOTAL USD:", "$38.49", "TOTAL BS:", "1,539.60"}))
        << text;
    // The ordered search only proves that texts are present, so the lines that must not be printed
    // need their own checks.
    EXPECT_EQ(text.find("EXENTO"), std::string::npos) << "V2 has no exempt goods";
    EXPECT_EQ(text.find("IGTF"), std::string::npos) << "a bolívar tender pays no IGTF";
    // V1: the exempt amount, and the IGTF apart from the IVA.
    const fs::path ticket1 = out_ / "v1.pdf";
    // The printed total stays at 14.60 although the client handed over 15.04: the 0.44 of IGTF has
    // its own line, worth 0.44 × 40 = 17.60 in bolívares.
    write_ticket_pdf(sale_ticket_data(*db->get_sale_receipt(v1.codigo), shop), local_time(2026, 11, 16, 10, 0, 0),
                     ticket1);
    EXPECT_TRUE(appear_in_order(pdf_text(ticket1), {"$3.00 E", "$11.60 G", "EXENTO (E)", "$3.00", "120.00",
                                                    "BI G (16%)", "$10.00", "400.00", "IVA G (16%)", "$1.60", "64.00",
                                                    "IGTF", "$0.44", "17.60", "TOTAL USD:", "$14.60"}))
        << pdf_text(ticket1);
    EXPECT_EQ(pdf_text(ticket1).find("RIF/C.I."), std::string::npos) << "a walk-in sale names no client";

    // --- the day's totals: the void nets out ---
    auto days = db->get_tax_totals_by_day("2026-11-01", "2026-11-30");
    ASSERT_EQ(days.size(), 2u);  // the 16th, then the period
    const TaxBreakdown& day = days[0].montos;
    EXPECT_EQ(days[0].fecha, "2026-11-16");
    EXPECT_DOUBLE_EQ(day.exento, 3.00);
    // General goods are 10.00 from V1 and 5.94 from V2. The 10.00 of V3 is added by the sale and
    // taken off by the void, and its 1.60 of IVA likewise.
    EXPECT_DOUBLE_EQ(day.base_general, 15.94);
    EXPECT_DOUBLE_EQ(day.iva_general, 2.55);
    EXPECT_DOUBLE_EQ(day.base_reducida, 5.00);
    EXPECT_DOUBLE_EQ(day.iva_reducida, 0.40);
    EXPECT_DOUBLE_EQ(day.base_adicional, 20.00);
    EXPECT_DOUBLE_EQ(day.iva_adicional, 6.20);
    EXPECT_DOUBLE_EQ(day.total, 53.09);
    // Only V1 leaves IGTF behind. The 0.35 charged on V3 goes out again with the void.
    EXPECT_DOUBLE_EQ(days[0].igtf, 0.44);
    EXPECT_DOUBLE_EQ(days[1].montos.total, 53.09);
    // The session saw the same sales as the day, so its IVA is 2.55 + 0.40 + 6.20 = 9.15.
    EXPECT_DOUBLE_EQ(db->get_session_tax_totals(sid).montos.iva_total(), 9.15);

    // --- the sales report (PDF and XLSX) and the closure give the same breakdown ---
    const fs::path report = out_ / "reporte.pdf";
    // The first argument is left empty, so the figures looked for below can only come from the
    // daily totals in days.
    write_sales_report_pdf({}, shop, local_time(2026, 11, 30, 20, 0, 0), report, days);
    EXPECT_TRUE(appear_in_order(pdf_text(report), {"IVA POR DÍA", "Fecha", "Exento", "Base G", "IVA G", "16/11/2026",
                                                   "3.00", "15.94", "2.55", "5.00", "0.40", "20.00", "6.20", "53.09",
                                                   "0.44", "PERÍODO", "53.09"}))
        << pdf_text(report);
    const fs::path report_xlsx = out_ / "reporte.xlsx";
    write_sales_xlsx({}, report_xlsx, days);
    const std::string iva_sheet = zip_member(report_xlsx, "xl/worksheets/sheet2.xml");
    EXPECT_TRUE(std::regex_search(iva_sheet, std::regex(R"re(<c r="A2" s="\d+"><v>46342</v></c>)re"))) << iva_sheet;
    EXPECT_TRUE(std::regex_search(iva_sheet, std::regex(R"re(<c r="D2" s="\d+"><v>2.55</v></c>)re"))) << iva_sheet;
    EXPECT_TRUE(std::regex_search(iva_sheet, std::regex(R"re(<c r="I3" s="\d+"><v>53.09</v></c>)re"))) << iva_sheet;
    // Only the fields this check needs are filled in; the rest of the closure keeps its defaults.
    ClosureData closure;
    closure.id = sid;
    closure.usuario = "Administrador";
    closure.impuestos = db->get_session_tax_totals(sid).montos;
    const fs::path cierre = out_ / "cierre.pdf";
    write_closure_report_pdf(closure, shop, local_time(2026, 11, 16, 18, 0, 0), cierre);
    EXPECT_TRUE(appear_in_order(pdf_text(cierre), {"IVA DEL TURNO", "EXENTO (E)", "$3.00", "BI G (16%)", "$15.94",
                                                   "IVA G (16%)", "$2.55", "BI R (8%)", "$5.00", "IVA R (8%)", "$0.40",
                                                   "BI A (31%)", "$20.00", "IVA A (31%)", "$6.20", "Total IVA:", "$9.15"}))
        << pdf_text(cierre);

    // --- the sales book: one row per sale and per void ---
    SalesBook book = db->get_sales_book(2026, 11);
    // Three sales and one void make four rows. A voided sale keeps its own row and the void adds a
    // negative one, so the totals come to 14.60 + 38.49 + 11.60 - 11.60 = 53.09.
    ASSERT_EQ(book.filas.size(), 4u);
    EXPECT_EQ(book.filas[1].cliente_rif, "J-30123456-1");
    EXPECT_EQ(book.filas[3].tipo, "Anulación");
    EXPECT_DOUBLE_EQ(book.totales.total, 53.09);
    EXPECT_DOUBLE_EQ(book.totales.iva_total(), 9.15);
    EXPECT_DOUBLE_EQ(book.totales_bs.total, 2123.60);
    EXPECT_DOUBLE_EQ(book.totales_bs.iva_total(), 366.00);
    EXPECT_DOUBLE_EQ(book.igtf, 0.44);
    // With the daily summary, V1 and V3 (final consumers) are one row; V2 and the void stay.
    SalesBook summary = db->get_sales_book(2026, 11, true);
    // The daily row still includes the voided V3, 14.60 + 11.60 = 26.20, because the void is a row
    // of its own. The total therefore stays 26.20 + 38.49 - 11.60 = 53.09, as in the full book.
    ASSERT_EQ(summary.filas.size(), 3u);
    EXPECT_EQ(summary.filas[0].tipo, "Resumen diario");
    EXPECT_EQ(summary.filas[0].ventas, 2);
    // The range names the first and last sale that were grouped. V2 was sold between them, but it
    // has its own row and is not among the two counted.
    EXPECT_EQ(summary.filas[0].documento, v1.codigo + " a " + v3.codigo);
    EXPECT_DOUBLE_EQ(summary.filas[0].montos.total, 26.20);
    EXPECT_DOUBLE_EQ(summary.totales.total, 53.09);

    const fs::path pdf = out_ / "libro.pdf";
    // Written on 1 December, yet the title must say November: the month comes from the book, not
    // from the date of printing.
    write_sales_book_pdf(book, shop, local_time(2026, 12, 1, 8, 0, 0), pdf);
    std::string book_text = pdf_text(pdf);
    EXPECT_TRUE(appear_in_order(book_text, {"LIBRO DE VENTAS — NOVIEMBRE 2026", "BODEGA LA CEIBA", "16/11/2026", "Venta",
                                            v1.codigo, "Consumidor final", "14.60", "3.00", "10.00", "1.60", "0.44",
                                            "J-30123456-1", "Comercial Los Andes", "38.49", "Anulación", "-11.60",
                                            "TOTALES DEL MES", "53.09", "3.00", "15.94", "2.55", "5.00", "0.40",
                                            "20.00", "6.20", "0.44", "RESUMEN DEL MES", "Total débito fiscal", "9.15",
                                            "366.00"}))
        << book_text;

    const fs::path xlsx = out_ / "libro.xlsx";
    write_sales_book_xlsx(book, shop, xlsx);
    const std::string sheet = zip_member(xlsx, "xl/worksheets/sheet1.xml");
    // The date is a number (46342 = 16/11/2026) in a date format; amounts are numbers.
    EXPECT_TRUE(std::regex_search(sheet, std::regex(R"re(<c r="A6" s="\d+"><v>46342</v></c>)re"))) << sheet;
    // The four entries fill rows 6 to 9 and the totals are in row 10. Numbers are stored without
    // trailing zeros, so 14.60 is looked for as 14.6.
    EXPECT_TRUE(std::regex_search(sheet, std::regex(R"re(<c r="G6" s="\d+"><v>14.6</v></c>)re"))) << sheet;
    EXPECT_TRUE(std::regex_search(sheet, std::regex(R"re(<c r="G9" s="\d+"><v>-11.6</v></c>)re"))) << sheet;
    EXPECT_TRUE(std::regex_search(sheet, std::regex(R"re(<c r="G10" s="\d+"><v>53.09</v></c>)re"))) << sheet;
    EXPECT_TRUE(std::regex_search(sheet, std::regex(R"re(<c r="J10" s="\d+"><v>2.55</v></c>)re"))) << sheet;
    EXPECT_NE(zip_member(xlsx, "xl/styles.xml").find("dd/mm/yyyy"), std::string::npos);
    // The second sheet repeats the layout in bolívares. N7 is the IVA at the additional rate for
    // V2, in the second entry row: 6.20 × 40 = 248.
    const std::string bs = zip_member(xlsx, "xl/worksheets/sheet2.xml");
    EXPECT_TRUE(std::regex_search(bs, std::regex(R"re(<c r="G10" s="\d+"><v>2123.6</v></c>)re"))) << bs;
    EXPECT_TRUE(std::regex_search(bs, std::regex(R"re(<c r="N7" s="\d+"><v>248</v></c>)re"))) << bs;
}

// TEST_P only defines a test pattern; it needs an instantiation like this one to run.
VENDARA_ENGINES(TaxDayTest);
