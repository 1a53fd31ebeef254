/*
 * Prints cashier closures through the fixture's print service and reads the PDFs back to check
 * their wording, order, page size, colours and file name. Each test starts from session(), which
 * builds one closure with fixed opening and expected cash and lets the count decide the
 * difference. The data goes to generate_cashier_closure_report, and written() waits for the job
 * before the file is read with the poppler helpers. The clock stands still unless a test moves it,
 * and the time of day is part of the file name, so tests that print several reports for the same
 * user advance it first.
 */
#include <cmath>

#include "document_reading.h"

namespace vendara::test {
namespace {

using ClosureReportTest = DocumentTest;

// A closure counted in dollars against $32.50 expected, its difference worked out as the store does.
ClosureData session(double counted) {
    CashClosure c;
    c.sesion_id = 17;
    c.apertura = "2026-03-05 12:00:01";
    c.monto_inicial = 20.0;
    // The report's shift cash follows from these two amounts: 32.50 expected less 20.00 at opening
    // gives the $12.50 checked below.
    c.esperado = c.esperado_usd = 32.5;
    count_closure(c, counted, 0);
    return closure_data(c, "Luis Gómez");
}

TEST_F(ClosureReportTest, PrintsTheSessionAndTheCashSummaryInOrder) {
    fs::path pdf = written(printer_.generate_cashier_closure_report(
        session(30.0), BusinessConfig{"Panadería La Espiga", "J-40123456-7", "", ""}));

    // Folder and name come from the fixed clock: year 2026, month 03, then the user and 14:07:09
    // written as 140709.
    EXPECT_EQ(pdf, root() / "Cierres_Caja" / "2026" / "03" / "Cierre_Luis Gómez_140709.pdf");
    SizeMm size = pdf_page_size_mm(pdf, 1);
    // pdfinfo gives the size in points, so the conversion back to millimetres needs a small
    // tolerance.
    EXPECT_NEAR(size.w, 80, 0.05);
    EXPECT_NEAR(size.h, 200, 0.05);
    EXPECT_TRUE(appear_in_order(pdf_text(pdf), {"CORTE DE CAJA",
                                                "PANADERÍA LA ESPIGA",
                                                "RIF: J-40123456-7",
                                                "SESIÓN ID: 17",
                                                "USUARIO: Luis Gómez",
                                                "APERTURA: 2026-03-05 12:00:01",
                                                "CIERRE: 05/03/2026 14:07",
                                                "RESUMEN DE CAJA",
                                                "Monto Inicial:",
                                                "$20.00",
                                                "(+) Efectivo Turno:",
                                                "$12.50",
                                                "TOTAL ESPERADO:",
                                                "$32.50",
                                                "TOTAL CONTADO:",
                                                "$30.00",
                                                "DIFERENCIA:",
                                                "$-2.50",
                                                "_______________________",
                                                "Firma de Responsable"}));
    auto title = find_run(pdf_runs(pdf), "CORTE DE CAJA");
    ASSERT_TRUE(title);
    EXPECT_TRUE(same_color(title->color, "#2196f3"));
    // The log line carries the full path of the file, so it ties the entry to this very report.
    EXPECT_NE(log_text().find("ROV_Ivo.PrintService: Reporte de cierre generado: " + pdf.string()), std::string::npos);
}

TEST_F(ClosureReportTest, ListsEachMethodAndTheCreditSalesBesideTheCash) {
    ClosureData data = session(32.5);
    // The flag after the currency marks cash. Pago Móvil has it false and is expected with an
    // asterisk, which the "no entra en la caja" note explains. The bolívar method holds 2.5 and
    // 130.88, and its line must show the second, in its own currency.
    data.ventas = {{"Efectivo Divisa", "USD", true, 10, 10, 1}, {"Pago Móvil", "USD", false, 24.25, 24.25, 1},
                   {"Efectivo Bolívares", "VES", true, 2.5, 130.88, 1}};
    data.abonos = {{"Zelle", "USD", false, 3, 3, 1}};
    data.ventas_credito = 2;
    data.total_credito = 1234.5;
    std::string text = pdf_text(written(printer_.generate_cashier_closure_report(data)));
    EXPECT_TRUE(appear_in_order(text, {"TOTAL ESPERADO:", "$32.50", "DIFERENCIA:", "$0.00", "VENTAS POR MÉTODO",
                                       "Efectivo Divisa", "$10.00", "Pago Móvil *", "$24.25", "Efectivo Bolívares",
                                       "Bs 130.88", "ABONOS POR MÉTODO", "Zelle *", "$3.00", "no entra en la caja",
                                       "Ventas a crédito (2):", "$1234.50", "Firma de Responsable"}))
        << text;
}

TEST_F(ClosureReportTest, DifferenceIsRedForAShortageAndGreenOtherwise) {
    struct Case {
        double counted;
        const char* difference;
        // One colour per case, since the label and the amount must share it. An exact count is
        // green like a surplus; only a shortage is red.
        const char* color;
    } cases[] = {{30.0, "$-2.50", "#e74c3c"},
                 {32.5, "$0.00", "#27ae60"},
                 {35.25, "$2.75", "#27ae60"},
                 // A count a hair below the expected cash (a sum of doubles) matches it: no red "-0.00".
                 {std::nextafter(32.5, 0.0), "$0.00", "#27ae60"}};
    int sec = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.difference);
        // A new second for each case gives each report its own file name, because the user is the
        // same throughout.
        set_at(2026, 3, 5, 14, 8, sec++);
        fs::path pdf = written(printer_.generate_cashier_closure_report(session(c.counted)));
        auto runs = pdf_runs(pdf);
        auto label = find_run(runs, "DIFERENCIA:");
        // find_run returns the first run that starts with this text. The other amounts here are
        // $20.00, $12.50, $32.50 and the count itself, so none of them can be taken for the
        // difference.
        auto amount = find_run(runs, c.difference);
        ASSERT_TRUE(label && amount) << pdf_text(pdf);
        EXPECT_TRUE(same_color(label->color, c.color));
        EXPECT_TRUE(same_color(amount->color, c.color));
        auto after = find_run(runs, "Firma de Responsable");
        ASSERT_TRUE(after);
        EXPECT_EQ(after->color, "#000000") << "the colour ends with the difference";
    }
}

TEST_F(ClosureReportTest, MissingBusinessDataPrintsSistemaPosOrNothingAndNA) {
    // Leaving the business out differs from passing an empty one: without it the heading falls
    // back to SISTEMA POS, while an empty BusinessConfig prints no name at all. The RIF reads N/A
    // both ways.
    fs::path without = written(printer_.generate_cashier_closure_report(session(32.5)));
    EXPECT_TRUE(appear_in_order(pdf_text(without), {"CORTE DE CAJA", "SISTEMA POS", "RIF: N/A", "SESIÓN ID"}));

    set_at(2026, 3, 5, 14, 7, 10);
    fs::path empty = written(printer_.generate_cashier_closure_report(session(32.5), BusinessConfig{}));
    std::string text = pdf_text(empty);
    EXPECT_TRUE(appear_in_order(text, {"CORTE DE CAJA", "RIF: N/A", "SESIÓN ID"}));
    EXPECT_EQ(text.find("SISTEMA POS"), std::string::npos);
}

}  // namespace
}  // namespace vendara::test
