// The IVA of the sales report: per day and for the period (the last entry), in dollars, as a
// page of the PDF and a sheet of the spreadsheet.
#pragma once
#include <xlsxwriter.h>

#include <vector>

#include "documents/pdf_writer.h"
#include "records/tax.h"

namespace vendara {

// A new page "IVA POR DÍA" (nothing when `days` holds only the empty period).
void write_tax_by_day_pdf(PdfWriter& pdf, const std::vector<DailyTaxTotals>& days);
// A sheet "IVA por día": dates as dates, amounts as numbers, the period's row last.
void write_tax_by_day_sheet(lxw_workbook* wb, const std::vector<DailyTaxTotals>& days);

}  // namespace vendara
