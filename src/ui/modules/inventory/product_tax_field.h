// The product window's IVA field: the four categories with the rates in force, the shop's
// default preselected for a new product, and the save that keeps exento_iva in step.
#pragma once
#include <QComboBox>
#include <optional>
#include <string>

#include "util/result.h"

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

// "G — General (16%)", "R — Reducida (8%)", "A — Adicional (31%)", "E — Exento"; data: the letter.
QComboBox* tax_category_combo(QWidget* parent, DatabaseManager& db);
void select_tax_category(QComboBox* combo, char letter);
// Stores the chosen category of the product `id` (or, for a new one, of the product `code`).
Result save_tax_category(DatabaseManager& db, std::optional<int64_t> id, const std::string& code, QComboBox* combo);

}  // namespace vendara::ui
