#pragma once
#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

#include "documents/document_data.h"
#include "records/tax.h"

namespace vendara {

// The consolidated sales report: an A4 table of sales with the dollar and bolívar sums.

// Reportes_Exportados/YYYY/MM/Reporte_Ventas_YYYYMMDD_HHMMSS.pdf; creates the folders under `root`.
std::filesystem::path sales_report_file(const std::filesystem::path& root, std::chrono::system_clock::time_point now);
// Without a configuration the business name is "Sistema POS".
// `iva`: the period's IVA per day, then the period (get_tax_totals_by_day), on a page of its own.
void write_sales_report_pdf(const std::vector<ReportRow>& rows, const std::optional<BusinessConfig>& config,
                            std::chrono::system_clock::time_point now, const std::filesystem::path& out,
                            const std::vector<DailyTaxTotals>& iva = {});

}  // namespace vendara
