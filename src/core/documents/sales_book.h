// The "Libro de Ventas" of a month for the accountant: one row per sale and per void (or a
// daily summary of the sales to final consumers), the month's totals, as XLSX and PDF.
#pragma once
#include <chrono>
#include <filesystem>
#include <string>

#include "documents/document_data.h"
#include "records/tax.h"

namespace vendara {

// "Noviembre 2026".
std::string sales_book_period(const SalesBook& book);

// Reportes_Exportados/YYYY/Libro_Ventas_YYYY_MM.{pdf,xlsx} (the book's month); creates the
// folders under `root`.
std::filesystem::path sales_book_file(const std::filesystem::path& root, const SalesBook& book, const std::string& ext);

// Two sheets, "Libro USD" and "Libro Bs" (each sale at its own rate): dates as dates, amounts
// as numbers, a totals row.
void write_sales_book_xlsx(const SalesBook& book, const std::optional<BusinessConfig>& config,
                           const std::filesystem::path& out);
// A4 landscape, in dollars with each sale's rate, and the month's summary in dollars and bolívares.
void write_sales_book_pdf(const SalesBook& book, const std::optional<BusinessConfig>& config,
                          std::chrono::system_clock::time_point now, const std::filesystem::path& out);

}  // namespace vendara
