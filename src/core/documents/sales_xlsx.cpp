#include "documents/sales_xlsx.h"

#include <string>

#include "documents/document_folder.h"
#include "documents/xlsx_table.h"
#include "util/clock.h"

namespace vendara {

namespace {

// The sales as a table: the time as a date and time, the totals in dollars and bolívares with
// two decimals and summed below, the rate with up to four.
XlsxTable sales_table(const std::vector<SaleRecord>& sales) {
    XlsxTable t;
    t.sheet = "Ventas";
    t.columns = {{"CÓDIGO", XlsxKind::Text},        {"FECHA/HORA", XlsxKind::DateTime},
                 {"CAJERO", XlsxKind::Text},        {"TOTAL USD", XlsxKind::Money, true},
                 {"TOTAL BS", XlsxKind::Money, true}, {"MÉTODO PAGO", XlsxKind::Text},
                 {"TASA", XlsxKind::Rate}};
    t.rows.reserve(sales.size());
    for (const SaleRecord& s : sales)
        t.rows.push_back({s.venta_codigo, s.fecha_completa, s.usuario_nombre, s.venta_total, s.total_bs, s.venta_tipo,
                          s.tasa_cambio});
    return t;
}

// The IVA per day; the last entry is the period's, labelled instead of dated.
XlsxTable tax_by_day_table(const std::vector<DailyTaxTotals>& days) {
    XlsxTable t;
    t.sheet = "IVA por día";
    t.columns.push_back({"Fecha", XlsxKind::Date});
    for (const char* h : {"Exento", "Base G", "IVA G", "Base R", "IVA R", "Base A", "IVA A", "Total", "IGTF"})
        t.columns.push_back({h, XlsxKind::Money});
    for (size_t r = 0; r < days.size(); ++r) {
        const DailyTaxTotals& d = days[r];
        const TaxBreakdown& m = d.montos;
        t.rows.push_back({r + 1 == days.size() ? std::string("Período") : d.fecha, m.exento, m.base_general,
                          m.iva_general, m.base_reducida, m.iva_reducida, m.base_adicional, m.iva_adicional, m.total,
                          d.igtf});
    }
    return t;
}

}  // namespace

std::filesystem::path sales_xlsx_file(const std::filesystem::path& root, std::chrono::system_clock::time_point now) {
    auto folder = document_folder(root, {"Reportes_Excel", format_local(now, "%Y"), format_local(now, "%m")});
    return file_in(folder, "Ventas_" + format_local(now, "%Y%m%d_%H%M%S") + ".xlsx");
}

void write_sales_xlsx(const std::vector<SaleRecord>& sales, const std::filesystem::path& out,
                      const std::vector<DailyTaxTotals>& iva) {
    std::vector<XlsxTable> sheets{sales_table(sales)};
    // A single entry is the period alone: there is no day to list.
    if (iva.size() > 1) sheets.push_back(tax_by_day_table(iva));
    write_xlsx_tables(sheets, out);
}

}  // namespace vendara
