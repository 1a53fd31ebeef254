#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "records/audit.h"

namespace vendara {

// The audit view's rows as a file. Both throw std::runtime_error when the file cannot be written.
// CSV: RFC 4180, UTF-8 with a byte-order mark so a spreadsheet shows the accents.
void write_audit_csv(const std::vector<AuditEntry>& rows, const std::filesystem::path& out);
void write_audit_xlsx(const std::vector<AuditEntry>& rows, const std::filesystem::path& out);
// The columns both files have, in order.
const std::vector<std::string>& audit_export_headings();

}  // namespace vendara
