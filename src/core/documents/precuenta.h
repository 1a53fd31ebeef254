#pragma once
#include <chrono>
#include <filesystem>

#include "documents/document_data.h"

namespace vendara {

// The restaurant's pre-bill (with prices and the total) and kitchen ticket (quantities and
// names only), on an 80 mm page whose height grows with the number of lines.

// Page height in mm: 100 + 10 per line.
double precuenta_height_mm(size_t lines);
// Precuentas/Precuenta_<mesa>_HHMMSS.pdf or Comandas/Comanda_<mesa>_HHMMSS.pdf, the table's
// blanks made underscores; creates the folder under `root`.
std::filesystem::path precuenta_file(const std::filesystem::path& root, const PrecuentaData& data,
                                     std::chrono::system_clock::time_point now);
void write_precuenta_pdf(const PrecuentaData& data, std::chrono::system_clock::time_point now,
                         const std::filesystem::path& out);

}  // namespace vendara
