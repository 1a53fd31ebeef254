#pragma once
#include <chrono>
#include <filesystem>
#include <vector>

#include "documents/document_data.h"
#include "records/tax.h"

namespace vendara {

// The sales spreadsheet: a sheet "Ventas" with a frozen, styled heading row, one row per sale
// (its time as a date and time, the totals in dollars and bolívares to the cent with a thousands
// separator, the rate), columns as wide as their contents and a totals row summing both totals.

// Reportes_Excel/YYYY/MM/Ventas_YYYYMMDD_HHMMSS.xlsx; creates the folders under `root`.
std::filesystem::path sales_xlsx_file(const std::filesystem::path& root, std::chrono::system_clock::time_point now);
// `iva`: the period's IVA per day, then the period, on a sheet of its own.
void write_sales_xlsx(const std::vector<SaleRecord>& sales, const std::filesystem::path& out,
                      const std::vector<DailyTaxTotals>& iva = {});

}  // namespace vendara
