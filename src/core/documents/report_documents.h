#pragma once
#include <chrono>
#include <filesystem>
#include <string>

#include "documents/document_data.h"
#include "documents/xlsx_table.h"
#include "records/report.h"

namespace vendara {

// The documents of the reports view: a sales report by one grouping, the day's closing, the
// ageing of receivables and a client's statement, each as PDF (A4) and the tables as XLSX.
// `with_cost` false leaves the cost and margin columns out (for users who may not see costs).

// "Ventas por producto", "Ventas por categoría", ...
std::string report_title(ReportGrouping g);
// The heading of a grouping's first column: "PRODUCTO", "CATEGORÍA", "CAJERO", "MÉTODO", "HORA".
std::string report_key_heading(ReportGrouping g);

XlsxTable sales_report_table(const SalesReport& r, bool with_cost);
void write_sales_report_breakdown_pdf(const SalesReport& r, bool with_cost, const BusinessConfig& biz,
                                      std::chrono::system_clock::time_point now, const std::filesystem::path& out);

// The closing as rows of (concept, count, dollars, bolívares) tables, one per section.
std::vector<XlsxTable> day_closing_tables(const DayClosing& d, bool with_cost);
void write_day_closing_pdf(const DayClosing& d, bool with_cost, const BusinessConfig& biz,
                           std::chrono::system_clock::time_point now, const std::filesystem::path& out);

XlsxTable ageing_table(const ReceivablesAgeing& a);
void write_ageing_pdf(const ReceivablesAgeing& a, const BusinessConfig& biz, std::chrono::system_clock::time_point now,
                      const std::filesystem::path& out);
void write_client_statement_pdf(const ClientStatement& s, const BusinessConfig& biz,
                                std::chrono::system_clock::time_point now, const std::filesystem::path& out);

// "dd/mm/yyyy" of a "YYYY-MM-DD..." text (the text itself when it is not a date).
std::string day_text(const std::string& ymd);

}  // namespace vendara
