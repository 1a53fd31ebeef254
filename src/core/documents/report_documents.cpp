/*
 * Lays out report figures that were computed beforehand as Spanish-language documents: A4 PDFs
 * drawn through PdfWriter, and XlsxTable values that describe sheets without writing a file. The
 * PDF functions share one path: heading, then table_heading, then table_row for the lines with a
 * highlighted total, then save. PdfWriter's current font and colours carry over from call to call,
 * so table_heading has to run before the rows it belongs to. write_day_closing_pdf takes its
 * summary from day_closing_tables, which ties that PDF to the order and the labels of those
 * tables.
 */
#include "documents/report_documents.h"

#include "documents/document_text.h"
#include "documents/pdf_writer.h"
#include "util/clock.h"
#include "util/money.h"

namespace vendara {

namespace {

constexpr Rgb BLUE{33, 150, 243};
constexpr Rgb GREY{100, 100, 100};
constexpr Rgb WHITE{255, 255, 255};
constexpr Rgb LIGHT{227, 242, 253};

// Gives the amount without saying which currency it is in; column headings such as "COSTO $" say
// so, or the caller puts "$ " or "Bs " in front, as the closing's summary does.
std::string money(double v) { return format_currency(v, false); }
std::string qty(double v) { return fixed_text(v, 3); }

// The heading every report starts with: title, business, RIF, the period and when it was made.
void heading(PdfWriter& pdf, const std::string& title, const BusinessConfig& biz, const std::string& period,
             std::chrono::system_clock::time_point now) {
    pdf.set_font(FontStyle::Bold, 18);
    pdf.set_text_color(BLUE);
    pdf.cell(0, 12, upper_text(title), border::None, true, Align::Center);
    pdf.set_font(FontStyle::Bold, 12);
    pdf.set_text_color(GREY);
    // A business without a name prints as "SISTEMA POS", and one without a RIF as "N/A", so the
    // heading keeps the same lines in both cases.
    pdf.cell(0, 7, biz.empresa_nombre.empty() ? "SISTEMA POS" : upper_text(biz.empresa_nombre), border::None, true,
             Align::Center);
    pdf.set_font(FontStyle::Italic, 9);
    // Goes back to the default text colour here, because the grey set for the business name would
    // otherwise carry into the lines below and whatever the caller draws next.
    pdf.set_text_color({});
    pdf.cell(0, 5, "RIF: " + (biz.empresa_rif.empty() ? std::string("N/A") : biz.empresa_rif), border::None, true,
             Align::Center);
    if (!period.empty()) pdf.cell(0, 5, period, border::None, true, Align::Center);
    pdf.cell(0, 5, "Generado el: " + format_local(now, "%d/%m/%Y %H:%M:%S"), border::None, true, Align::Center);
    pdf.ln(6);
}

// One column of a PDF table, its width in millimetres. The widths of each table here add up to the
// 190 mm between the margins, for example 110 + 30 + 50 in the closing's summary, so widening one
// column means narrowing another. `align` applies to the rows only, since headings are centred.
struct Col {
    std::string heading;
    double width;
    Align align;
};

// Draws the headings as white on blue and then sets the default text colour and the regular 8
// point font, which table_row relies on for ordinary rows. The last cell carries the flag that
// ends the line.
void table_heading(PdfWriter& pdf, const std::vector<Col>& cols) {
    pdf.set_fill_color(BLUE);
    pdf.set_text_color(WHITE);
    pdf.set_font(FontStyle::Bold, 8);
    for (size_t i = 0; i < cols.size(); ++i)
        pdf.cell(cols[i].width, 8, cols[i].heading, border::All, i + 1 == cols.size(), Align::Center, true);
    pdf.set_text_color({});
    pdf.set_font(FontStyle::Regular, 8);
}

// Draws one row by walking the columns rather than the cells: missing cells come out as empty
// boxes and surplus cells are ignored, so the grid stays whole. A total row is bold on a light
// fill, and the regular font is restored afterwards for the rows that may follow, as happens in
// the middle of the closing's summary.
void table_row(PdfWriter& pdf, const std::vector<Col>& cols, const std::vector<std::string>& cells, bool total = false) {
    if (total) {
        pdf.set_font(FontStyle::Bold, 8);
        pdf.set_fill_color(LIGHT);
    }
    for (size_t i = 0; i < cols.size(); ++i)
        pdf.cell(cols[i].width, 6, i < cells.size() ? cells[i] : std::string(), border::All, i + 1 == cols.size(),
                 cols[i].align, total);
    if (total) pdf.set_font(FontStyle::Regular, 8);
}

// The two dates are compared as text. Equal ones give a single "Fecha: 05/11/2026"; different ones
// give "Período: 01/11/2026 al 30/11/2026".
std::string period_text(const std::string& from, const std::string& to) {
    return from == to ? "Fecha: " + day_text(from) : "Período: " + day_text(from) + " al " + day_text(to);
}

}  // namespace

std::string day_text(const std::string& ymd) {
    // Only the length and the two dashes are tested, not the digits. Whatever follows the tenth
    // character is kept, so "2026-11-05 14:30" becomes "05/11/2026 14:30", which the client
    // statement uses to show times.
    if (ymd.size() < 10 || ymd[4] != '-' || ymd[7] != '-') return ymd;
    return ymd.substr(8, 2) + "/" + ymd.substr(5, 2) + "/" + ymd.substr(0, 4) + ymd.substr(10);
}

// The text serves as sheet name, as title line and as PDF heading, so a change here shows in all
// three.
std::string report_title(ReportGrouping g) {
    switch (g) {
        case ReportGrouping::Product: return "Ventas por producto";
        case ReportGrouping::Category: return "Ventas por categoría";
        case ReportGrouping::Cashier: return "Ventas por cajero";
        case ReportGrouping::Method: return "Ventas por método de pago";
        case ReportGrouping::Hour: return "Ventas por hora";
    }
    // Reached only by a value outside the cases above. Leaving out `default` lets compilers warn
    // when a new grouping has no case.
    return "Ventas";
}

std::string report_key_heading(ReportGrouping g) {
    switch (g) {
        case ReportGrouping::Product: return "PRODUCTO";
        case ReportGrouping::Category: return "CATEGORÍA";
        case ReportGrouping::Cashier: return "CAJERO";
        case ReportGrouping::Method: return "MÉTODO";
        case ReportGrouping::Hour: return "HORA";
    }
    return "";
}

XlsxTable sales_report_table(const SalesReport& r, bool with_cost) {
    XlsxTable t;
    t.sheet = report_title(r.grouping);
    t.title_lines = {report_title(r.grouping), period_text(r.date_from, r.date_to)};
    // Payment methods get no cost columns even when the user may see costs. The PDF version
    // repeats this condition, and the two have to stay the same for both documents to show the
    // same columns.
    const bool cost = with_cost && r.grouping != ReportGrouping::Method;
    t.columns = {{report_key_heading(r.grouping), XlsxKind::Text},
                 {"VENTAS", XlsxKind::Integer},
                 {r.grouping == ReportGrouping::Method ? "PAGOS" : "CANTIDAD", XlsxKind::Quantity, true},
                 {"INGRESO USD", XlsxKind::Money, true},
                 {"INGRESO BS", XlsxKind::Money, true}};
    if (cost) {
        t.columns.push_back({"COSTO USD", XlsxKind::Money, true});
        t.columns.push_back({"MARGEN USD", XlsxKind::Money, true});
        t.columns.push_back({"MARGEN %", XlsxKind::Percent});
    }
    for (const ReportLine& l : r.lines) {
        // The cells must follow the order of `t.columns`, since nothing but position links them.
        // The sales count is converted to double because cells hold numbers in that type. The
        // three cost cells are added under the same flag as their headings, which keeps rows and
        // headings equally long.
        std::vector<XlsxCell> row = {l.label, static_cast<double>(l.sales), l.quantity, l.revenue_usd, l.revenue_bs};
        if (cost) {
            row.push_back(l.cost);
            row.push_back(l.margin);
            row.push_back(l.margin_pct);
        }
        t.rows.push_back(std::move(row));
    }
    // No total row is added to the table; the PDF version prints `r.total` itself.
    return t;
}

// Draws the same columns as sales_report_table but with its own shorter headings and fixed widths,
// so a column added there has to be added here too. Both column sets fill 190 mm: 52 + 14 + 18 +
// 22 + 26 + 20 + 22 + 16 with costs, 76 + 20 + 24 + 34 + 36 without.
void write_sales_report_breakdown_pdf(const SalesReport& r, bool with_cost, const BusinessConfig& biz,
                                      std::chrono::system_clock::time_point now, const std::filesystem::path& out) {
    const bool cost = with_cost && r.grouping != ReportGrouping::Method;
    PdfWriter pdf(210, 297);
    pdf.set_auto_page_break(true, 15);
    heading(pdf, report_title(r.grouping), biz, period_text(r.date_from, r.date_to), now);
    // 190 mm between the margins.
    std::vector<Col> cols = cost ? std::vector<Col>{{report_key_heading(r.grouping), 52, Align::Left},
                                                    {"VENTAS", 14, Align::Right},
                                                    {"CANT.", 18, Align::Right},
                                                    {"INGRESO $", 22, Align::Right},
                                                    {"INGRESO BS", 26, Align::Right},
                                                    {"COSTO $", 20, Align::Right},
                                                    {"MARGEN $", 22, Align::Right},
                                                    {"MARGEN %", 16, Align::Right}}
                                 : std::vector<Col>{{report_key_heading(r.grouping), 76, Align::Left},
                                                    {"VENTAS", 20, Align::Right},
                                                    {r.grouping == ReportGrouping::Method ? "PAGOS" : "CANT.", 24, Align::Right},
                                                    {"INGRESO $", 34, Align::Right},
                                                    {"INGRESO BS", 36, Align::Right}};
    table_heading(pdf, cols);
    // Used for the lines and for the total, so both get the same cell order and number formats.
    // Labels are limited to 34 characters in the 52 mm column and 50 in the 76 mm one. For payment
    // methods the quantity is a count of payments and prints without decimals.
    auto cells = [&](const ReportLine& l, bool total) {
        std::vector<std::string> c = {first_chars(l.label, cost ? 34 : 50), std::to_string(l.sales),
                                      r.grouping == ReportGrouping::Method ? fixed_text(l.quantity, 0) : qty(l.quantity),
                                      money(l.revenue_usd), money(l.revenue_bs)};
        if (cost) {
            c.push_back(money(l.cost));
            c.push_back(money(l.margin));
            c.push_back(fixed_text(l.margin_pct, 2) + " %");
        }
        (void)total;
        return c;
    };
    for (const ReportLine& l : r.lines) table_row(pdf, cols, cells(l, false));
    // The total comes ready in the report and is not added up from the printed lines. It is drawn
    // even when there are no lines, followed by the notice below.
    table_row(pdf, cols, cells(r.total, true), true);
    if (r.lines.empty()) {
        pdf.ln(4);
        pdf.cell(0, 6, "No hay ventas en el período.", border::None, true, Align::Center);
    }
    pdf.save(out);
}

// Builds three tables in a fixed order: summary, sales by method, credit payments by method.
// write_day_closing_pdf reads them by index, so a new table belongs at the end and needs a
// matching list there.
std::vector<XlsxTable> day_closing_tables(const DayClosing& d, bool with_cost) {
    XlsxTable s;
    s.sheet = "Cierre del día";
    s.title_lines = {"Cierre del día", "Fecha: " + day_text(d.fecha)};
    s.columns = {{"CONCEPTO", XlsxKind::Text}, {"CANTIDAD", XlsxKind::Integer}, {"USD", XlsxKind::Money}};
    // Each row must have a string, then a number or an empty cell, then a number, because
    // write_day_closing_pdf reads them back with std::get, which throws on another type. An empty
    // XlsxCell marks concepts that have an amount but no count. The labels matter too: the PDF
    // looks for "Bs" in them and for the exact text "Total de ventas".
    s.rows = {{std::string("Ventas de contado"), static_cast<double>(d.ventas_contado), d.total_contado},
              {std::string("Ventas a crédito"), static_cast<double>(d.ventas_credito), d.total_credito},
              {std::string("Total de ventas"), static_cast<double>(d.ventas), d.total_usd},
              {std::string("Total de ventas en Bs"), XlsxCell{}, d.total_bs},
              {std::string("Ventas anuladas en el día"), static_cast<double>(d.anuladas), d.total_anulado},
              {std::string("Abonos recibidos"), static_cast<double>(d.abonos), d.total_abonos},
              {std::string("Efectivo en dólares"), XlsxCell{}, d.efectivo_usd},
              {std::string("Efectivo en bolívares (Bs)"), XlsxCell{}, d.efectivo_bs}};
    if (with_cost) {
        s.rows.push_back({std::string("Costo de lo vendido"), XlsxCell{}, d.costo});
        s.rows.push_back({std::string("Margen"), XlsxCell{}, d.margen});
    }
    XlsxTable m;
    m.sheet = "Por método";
    m.title_lines = {"Ventas por método de pago", "Fecha: " + day_text(d.fecha)};
    m.columns = {{"MÉTODO", XlsxKind::Text}, {"MONEDA", XlsxKind::Text}, {"PAGOS", XlsxKind::Integer, true},
                 {"MONTO", XlsxKind::Money}, {"USD", XlsxKind::Money, true}};
    for (const DayClosingMethod& x : d.metodos)
        m.rows.push_back({x.metodo, x.moneda, static_cast<double>(x.pagos), x.monto, x.monto_usd});
    XlsxTable a;
    a.sheet = "Abonos";
    a.title_lines = {"Abonos por método", "Fecha: " + day_text(d.fecha)};
    // Both breakdowns have the same row shape, so the headings are shared and a change to the
    // columns of `m` reaches this table as well.
    a.columns = m.columns;
    for (const DayClosingMethod& x : d.abonos_por_metodo)
        a.rows.push_back({x.metodo, x.moneda, static_cast<double>(x.pagos), x.monto, x.monto_usd});
    return {s, m, a};
}

void write_day_closing_pdf(const DayClosing& d, bool with_cost, const BusinessConfig& biz,
                           std::chrono::system_clock::time_point now, const std::filesystem::path& out) {
    PdfWriter pdf(210, 297);
    pdf.set_auto_page_break(true, 15);
    heading(pdf, "Cierre del día", biz, "Fecha: " + day_text(d.fecha), now);
    const std::vector<XlsxTable> tables = day_closing_tables(d, with_cost);
    const std::vector<Col> summary = {{"CONCEPTO", 110, Align::Left}, {"CANTIDAD", 30, Align::Right}, {"MONTO", 50, Align::Right}};
    table_heading(pdf, summary);
    for (const auto& row : tables[0].rows) {
        const std::string& label = std::get<std::string>(row[0]);
        // get_if gives null for the empty cell, so those rows print a blank count instead of a
        // zero.
        const double* n = std::get_if<double>(&row[1]);
        const double amount = std::get<double>(row[2]);
        // The currency is read from the label: "Total de ventas en Bs" and "Efectivo en bolívares
        // (Bs)" get the "Bs " prefix and the others "$ ". Rewording a label can therefore change
        // the currency shown. The highlight below needs an exact match, so the bolívar total is
        // not highlighted.
        const bool bs = label.find("Bs") != std::string::npos;
        table_row(pdf, summary, {label, n ? fixed_text(*n, 0) : "", (bs ? "Bs " : "$ ") + money(amount)},
                  label == "Total de ventas");
    }
    // The two breakdowns take only their titles from `tables`; the rows come from `d` directly,
    // index 1 being the sales methods and index 2 the credit payments.
    for (size_t t = 1; t < tables.size(); ++t) {
        pdf.ln(6);
        pdf.set_font(FontStyle::Bold, 11);
        pdf.set_text_color(BLUE);
        pdf.cell(0, 7, tables[t].title_lines.front(), border::None, true);
        pdf.set_text_color({});
        const std::vector<Col> cols = {{"MÉTODO", 70, Align::Left}, {"MONEDA", 20, Align::Center}, {"PAGOS", 20, Align::Right},
                                       {"MONTO", 40, Align::Right}, {"USD", 40, Align::Right}};
        table_heading(pdf, cols);
        int64_t pagos = 0;
        double usd = 0;
        const auto& list = t == 1 ? d.metodos : d.abonos_por_metodo;
        for (const DayClosingMethod& x : list) {
            table_row(pdf, cols, {x.metodo, x.moneda, std::to_string(x.pagos), money(x.monto), money(x.monto_usd)});
            pagos += x.pagos;
            usd += x.monto_usd;
        }
        // MONTO stays blank in the total because each line is in its own currency; only the dollar
        // equivalents are added. Rounding removes the residue of adding doubles, as when 0.1 + 0.2
        // gives 0.30000000000000004.
        table_row(pdf, cols, {"TOTAL", "", std::to_string(pagos), "", money(round_to(usd, 2))}, true);
    }
    pdf.save(out);
}

// One row per client with the balance split by days overdue. The overall total in `a.total` is not
// added as a row here, while write_ageing_pdf prints it.
XlsxTable ageing_table(const ReceivablesAgeing& a) {
    XlsxTable t;
    t.sheet = "Antigüedad";
    t.title_lines = {"Antigüedad de cuentas por cobrar", "Al " + day_text(a.fecha)};
    t.columns = {{"CLIENTE", XlsxKind::Text},          {"DOCUMENTO", XlsxKind::Text},      {"CUENTAS", XlsxKind::Integer, true},
                 {"CORRIENTE", XlsxKind::Money, true}, {"1-30 DÍAS", XlsxKind::Money, true}, {"31-60 DÍAS", XlsxKind::Money, true},
                 {"61-90 DÍAS", XlsxKind::Money, true}, {"MÁS DE 90", XlsxKind::Money, true}, {"TOTAL", XlsxKind::Money, true}};
    for (const AgeingRow& r : a.clientes)
        t.rows.push_back({r.cliente_nombre, r.documento, static_cast<double>(r.cuentas), r.corriente, r.d1_30, r.d31_60,
                          r.d61_90, r.mas_90, r.total});
    return t;
}

void write_ageing_pdf(const ReceivablesAgeing& a, const BusinessConfig& biz, std::chrono::system_clock::time_point now,
                      const std::filesystem::path& out) {
    PdfWriter pdf(210, 297);
    pdf.set_auto_page_break(true, 15);
    heading(pdf, "Antigüedad de cuentas por cobrar", biz, "Al " + day_text(a.fecha), now);
    const std::vector<Col> cols = {{"CLIENTE", 46, Align::Left},    {"CORRIENTE", 24, Align::Right}, {"1-30", 24, Align::Right},
                                   {"31-60", 24, Align::Right},     {"61-90", 24, Align::Right},     {"MÁS DE 90", 24, Align::Right},
                                   {"TOTAL", 24, Align::Right}};
    table_heading(pdf, cols);
    // Works for clients and for `a.total` alike, since both are AgeingRow; the label of the total
    // row is whatever `a.total.cliente_nombre` holds. The document and the number of accounts are
    // left out of the PDF, leaving 46 + 6 × 24 = 190 mm.
    auto cells = [](const AgeingRow& r) {
        return std::vector<std::string>{first_chars(r.cliente_nombre, 28), money(r.corriente), money(r.d1_30), money(r.d31_60),
                                        money(r.d61_90), money(r.mas_90), money(r.total)};
    };
    for (const AgeingRow& r : a.clientes) table_row(pdf, cols, cells(r));
    table_row(pdf, cols, cells(a.total), true);
    pdf.save(out);
}

void write_client_statement_pdf(const ClientStatement& s, const BusinessConfig& biz,
                                std::chrono::system_clock::time_point now, const std::filesystem::path& out) {
    PdfWriter pdf(210, 297);
    pdf.set_auto_page_break(true, 15);
    heading(pdf, "Estado de cuenta", biz, period_text(s.date_from, s.date_to), now);
    pdf.set_font(FontStyle::Bold, 10);
    pdf.cell(0, 6, "Cliente: " + s.cliente_nombre, border::None, true);
    pdf.set_font(FontStyle::Regular, 9);
    if (!s.documento.empty()) pdf.cell(0, 5, "Documento: " + s.documento, border::None, true);
    if (!s.telefono.empty()) pdf.cell(0, 5, "Teléfono: " + s.telefono, border::None, true);
    pdf.ln(4);
    const std::vector<Col> cols = {{"FECHA", 34, Align::Left},  {"CONCEPTO", 72, Align::Left}, {"CARGO $", 28, Align::Right},
                                   {"ABONO $", 28, Align::Right}, {"SALDO $", 28, Align::Right}};
    table_heading(pdf, cols);
    // The opening balance comes first, dated at the start of the period, so that the running
    // balances below have a visible starting point.
    table_row(pdf, cols, {day_text(s.date_from), "Saldo anterior", "", "", money(s.saldo_inicial)});
    // Sixteen characters keep the date and time up to the minute: "2026-11-05 14:30:12" prints as
    // "05/11/2026 14:30". A charge or payment that is not above zero leaves its cell blank. The
    // balance is printed as it comes with each entry and is not recalculated.
    for (const StatementEntry& e : s.movimientos)
        table_row(pdf, cols, {day_text(e.fecha.substr(0, 16)), first_chars(e.concepto, 44), e.cargo > 0 ? money(e.cargo) : "",
                              e.abono > 0 ? money(e.abono) : "", money(e.saldo)});
    table_row(pdf, cols, {"", "TOTALES Y SALDO FINAL", money(s.total_cargos), money(s.total_abonos), money(s.saldo_final)}, true);
    pdf.save(out);
}

}  // namespace vendara
