#pragma once
#include <chrono>
#include <filesystem>
#include <optional>

#include "documents/document_data.h"

namespace vendara {

// The cash-closure report (corte de caja) printed when a cash session is closed.

// Cierres_Caja/YYYY/MM/Cierre_<operator>_HHMMSS.pdf; creates the folders under `root`.
std::filesystem::path closure_report_file(const std::filesystem::path& root, const ClosureData& data,
                                          std::chrono::system_clock::time_point now);
// Without a configuration the business name is "Sistema POS".
void write_closure_report_pdf(const ClosureData& data, const std::optional<BusinessConfig>& config,
                              std::chrono::system_clock::time_point now, const std::filesystem::path& out);

}  // namespace vendara
