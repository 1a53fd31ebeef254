#pragma once
#include <chrono>
#include <filesystem>
#include <vector>

#include "documents/document_data.h"
#include "records/tax.h"

namespace vendara {

// The sales spreadsheet: one sheet "Ventas", a styled heading row and one row per sale with
// its values as stored.

// Reportes_Excel/YYYY/MM/Ventas_YYYYMMDD_HHMMSS.xlsx; creates the folders under `root`.
std::filesystem::path sales_xlsx_file(const std::filesystem::path& root, std::chrono::system_clock::time_point now);
// `iva`: the period's IVA per day, then the period, on a sheet of its own.
void write_sales_xlsx(const std::vector<SaleRecord>& sales, const std::filesystem::path& out,
                      const std::vector<DailyTaxTotals>& iva = {});

}  // namespace vendara
