/*
 * Lays out the cash-closure report as a narrow PDF. closure_data copies a stored closure into the
 * print record, closure_report_file picks the folder and name, and write_closure_report_pdf draws
 * the report and saves it to the path it is given. The drawing runs twice with the same arguments:
 * once on a very long page to learn its length, once on the page that is saved. The totals and
 * differences come from the stored closure; only the shift's cash is worked out here.
 */
#include "documents/closure_report.h"

#include <algorithm>
#include <cmath>

#include "documents/document_folder.h"
#include "documents/document_text.h"
#include "documents/pdf_writer.h"
#include "documents/ticket_taxes.h"
#include "util/clock.h"
#include "util/money.h"
#include "util/strings.h"

namespace vendara {

namespace {
constexpr Rgb BLUE{33, 150, 243};
constexpr Rgb RED{231, 76, 60};
constexpr Rgb GREEN{39, 174, 96};
// "YYYY-MM-DD HH:MM:SS" as "DD/MM/YYYY HH:MM"; other text as it is.
std::string closing_time_text(const std::string& stored) {
    // Sixteen characters reach the end of the minutes, which the last substr needs. "2024-03-05
    // 14:30:59" gives "05/03/2024 14:30"; the seconds are dropped.
    if (stored.size() < 16 || stored[4] != '-' || stored[7] != '-') return stored;
    return stored.substr(8, 2) + "/" + stored.substr(5, 2) + "/" + stored.substr(0, 4) + " " + stored.substr(11, 5);
}
}  // namespace

// The drawer amounts change names on the way: esperado becomes monto_sistema and contado becomes
// monto_real. impuestos is not set here, so a caller that wants the IVA printed has to fill it in
// afterwards.
ClosureData closure_data(const CashClosure& c, const std::string& usuario) {
    ClosureData d;
    d.id = c.sesion_id;
    d.usuario = usuario;
    d.apertura = c.apertura;
    d.cierre = c.cierre;
    d.monto_inicial = c.monto_inicial;
    d.monto_sistema = c.esperado;
    d.monto_real = c.contado;
    d.diferencia = c.diferencia;
    d.ventas = c.ventas;
    d.abonos = c.abonos;
    d.ventas_credito = c.ventas_credito;
    d.total_credito = c.total_credito;
    d.por_moneda = c.por_moneda;
    d.esperado_usd = c.esperado_usd;
    d.esperado_bs = c.esperado_bs;
    d.contado_usd = c.contado_usd;
    d.contado_bs = c.contado_bs;
    d.diferencia_usd = c.diferencia_usd;
    d.diferencia_bs = c.diferencia_bs;
    d.tasa = c.tasa;
    d.igtf = c.igtf;
    return d;
}

// Year, month and time of day come from `now`, not from the session's closing time. The operator's
// name goes through safe_file_component first because file_in throws on a name that is not a
// single path component.
std::filesystem::path closure_report_file(const std::filesystem::path& root, const ClosureData& data,
                                          std::chrono::system_clock::time_point now) {
    auto folder = document_folder(root, {"Cierres_Caja", format_local(now, "%Y"), format_local(now, "%m")});
    return file_in(folder,
                   "Cierre_" + safe_file_component(data.usuario, 60) + "_" + format_local(now, "%H%M%S") + ".pdf");
}

namespace {
// Draws from top to bottom and changes nothing but `pdf`, so that the measuring pass and the final
// pass come out the same. Anything added here that differs between two calls, such as reading the
// clock instead of using `now`, would make the measured height wrong.
void draw_closure_report(PdfWriter& pdf, const ClosureData& data, const BusinessConfig& biz,
                         std::chrono::system_clock::time_point now) {
    // The stored difference, in cents: + 0.0 so that no "-0.00" is printed in red.
    const double diferencia = data.diferencia + 0.0;

    pdf.set_font(FontStyle::Bold, 12);
    pdf.set_text_color(BLUE);
    pdf.cell(0, 8, "CORTE DE CAJA", border::None, true, Align::Center);
    pdf.set_text_color({});
    pdf.set_font(FontStyle::Bold, 10);
    pdf.cell(0, 6, upper_text(biz.empresa_nombre), border::None, true, Align::Center);
    pdf.set_font(FontStyle::Regular, 8);
    pdf.cell(0, 4, "RIF: " + (biz.empresa_rif.empty() ? std::string("N/A") : biz.empresa_rif), border::None, true,
             Align::Center);
    pdf.ln(5);

    pdf.set_font(FontStyle::Bold, 9);
    pdf.cell(0, 5, "SESIÓN ID: " + std::to_string(data.id), border::None, true);
    pdf.set_font(FontStyle::Regular, 8);
    pdf.cell(0, 5, "USUARIO: " + data.usuario, border::None, true);
    pdf.cell(0, 5, "APERTURA: " + data.apertura, border::None, true);
    // A closure without a stored closing time shows the report's time, written in the same
    // day-first form.
    pdf.cell(0, 5, "CIERRE: " + (data.cierre.empty() ? format_local(now, "%d/%m/%Y %H:%M") : closing_time_text(data.cierre)),
             border::None, true);
    pdf.ln(5);

    pdf.set_font(FontStyle::Bold, 9);
    pdf.cell(0, 6, "RESUMEN DE CAJA", border::Bottom, true);
    pdf.set_font(FontStyle::Regular, 9);
    pdf.cell(40, 6, "Monto Inicial:");
    pdf.cell(20, 6, "$" + fixed_text(data.monto_inicial, 2), border::None, true, Align::Right);
    // Cash only: sales paid by transfer or on credit never entered the drawer.
    pdf.cell(40, 6, "(+) Efectivo Turno:");
    // What the shift added to the drawer is the expected cash less the opening amount: 150
    // expected with 100 at opening prints $50.00.
    pdf.cell(20, 6, "$" + fixed_text(data.monto_sistema - data.monto_inicial, 2), border::None, true, Align::Right);
    pdf.ln(2);

    pdf.set_font(FontStyle::Bold, 10);
    pdf.cell(40, 8, "TOTAL ESPERADO:", border::Top);
    pdf.cell(20, 8, "$" + fixed_text(data.monto_sistema, 2), border::Top, true, Align::Right);
    pdf.cell(40, 8, "TOTAL CONTADO:");
    pdf.cell(20, 8, "$" + fixed_text(data.monto_real, 2), border::None, true, Align::Right);
    // Only a shortage is red; an exact count and a surplus are both green. The colour is put back
    // to the default after the amount so the lines below are not tinted.
    pdf.set_text_color(diferencia < 0 ? RED : GREEN);
    pdf.cell(40, 8, "DIFERENCIA:");
    pdf.cell(20, 8, "$" + fixed_text(diferencia, 2), border::None, true, Align::Right);
    pdf.set_text_color({});
    pdf.ln(3);

    if (data.por_moneda) {
        // Each currency against its own drawer: the equivalent above values only the difference.
        pdf.set_font(FontStyle::Bold, 9);
        pdf.cell(0, 6, "EFECTIVO POR MONEDA", border::Bottom, true);
        pdf.set_font(FontStyle::Regular, 8);
        // Prints one currency's expected, counted and difference lines. The difference comes
        // twice, as a number to choose the colour and as text, because dollars and bolívares are
        // formatted differently.
        auto row = [&](const std::string& what, const std::string& esperado, const std::string& contado,
                       double dif, const std::string& dif_text) {
            pdf.set_font(FontStyle::Bold, 8);
            pdf.cell(0, 5, what, border::None, true);
            pdf.set_font(FontStyle::Regular, 8);
            pdf.cell(36, 4, "  Esperado:");
            pdf.cell(24, 4, esperado, border::None, true, Align::Right);
            pdf.cell(36, 4, "  Contado:");
            pdf.cell(24, 4, contado, border::None, true, Align::Right);
            pdf.set_text_color(dif < 0 ? RED : GREEN);
            pdf.cell(36, 4, "  Diferencia:");
            pdf.cell(24, 4, dif_text, border::None, true, Align::Right);
            pdf.set_text_color({});
        };
        const double du = data.diferencia_usd + 0.0;
        const double db = data.diferencia_bs + 0.0;
        row("Dólares", "$" + fixed_text(data.esperado_usd, 2), "$" + fixed_text(data.contado_usd, 2), du,
            "$" + fixed_text(du, 2));
        row("Bolívares", "Bs " + format_currency(data.esperado_bs, false), "Bs " + format_currency(data.contado_bs, false),
            db, "Bs " + format_currency(db, false));
        pdf.ln(3);
    }

    // Shared by sales and payments on account. An empty list prints nothing, not even its title,
    // so a session without payments leaves no bare heading.
    auto method_lines = [&](const char* title, const std::vector<ClosureMethod>& list) {
        if (list.empty()) return;
        pdf.set_font(FontStyle::Bold, 9);
        pdf.cell(0, 6, title, border::Bottom, true);
        pdf.set_font(FontStyle::Regular, 8);
        for (const ClosureMethod& m : list) {
            // The asterisk marks a method that is not cash and refers to the footnote printed
            // after both lists.
            pdf.cell(36, 5, first_chars(m.metodo + (m.efectivo ? "" : " *"), 26));
            std::string amount = "$" + fixed_text(m.monto_usd, 2);
            // Bolívares are shown in the amount actually taken; a method in another currency shows
            // its dollar value.
            if (m.moneda == "VES") amount = "Bs " + format_currency(m.monto, false);
            pdf.cell(24, 5, amount, border::None, true, Align::Right);
        }
    };
    method_lines("VENTAS POR MÉTODO", data.ventas);
    method_lines("ABONOS POR MÉTODO", data.abonos);
    // The footnote depends only on there being a list above it, so it also appears when the
    // methods listed are all cash.
    if (!data.ventas.empty() || !data.abonos.empty()) {
        pdf.set_font(FontStyle::Italic, 7);
        pdf.cell(0, 4, "* no entra en la caja", border::None, true);
    }
    pdf.set_font(FontStyle::Regular, 8);
    pdf.cell(36, 5, "Ventas a crédito (" + std::to_string(data.ventas_credito) + "):");
    pdf.cell(24, 5, "$" + fixed_text(data.total_credito, 2), border::None, true, Align::Right);
    pdf.ln(3);
    write_closure_taxes(pdf, data);
    pdf.ln(9);

    pdf.set_font(FontStyle::Italic, 8);
    pdf.cell(0, 5, std::string(23, '_'), border::None, true, Align::Center);
    pdf.cell(0, 5, "Firma de Responsable", border::None, true, Align::Center);
}
}  // namespace

void write_closure_report_pdf(const ClosureData& data, const std::optional<BusinessConfig>& config,
                              std::chrono::system_clock::time_point now, const std::filesystem::path& out) {
    // The fallback has no RIF either, so the heading then reads "SISTEMA POS" with "RIF: N/A".
    const BusinessConfig biz = config ? *config : BusinessConfig{"Sistema POS", "", "", ""};
    // A roll of paper: the page is 200 mm, or as long as the report when it is longer, so the
    // signature never stands alone on a second page. A first drawing on a long page measures it.
    double height = 200;
    {
        // This page is never saved. It must be as wide as the real one, and tall enough for the
        // whole report to fit on it, or y() would not give the full length.
        PdfWriter probe(80, 3000);
        draw_closure_report(probe, data, biz, now);
        // Leaves 10 mm below the last line and rounds up to a whole millimetre: ending at 231.4
        // gives 242, while ending at 150 keeps the 200 minimum.
        height = std::max(height, std::ceil(probe.y() + 10));
    }
    PdfWriter pdf(80, height);
    draw_closure_report(pdf, data, biz, now);
    pdf.save(out);
}

}  // namespace vendara
