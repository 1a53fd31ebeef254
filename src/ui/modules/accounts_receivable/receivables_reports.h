#pragma once
#include <QString>
#include <cstdint>

class QDialog;
class QWidget;

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

// The ageing of open balances (current, 1–30, 31–60, 61–90, over 90 days overdue) per client
// and in total, in a window with its Excel and PDF.
QDialog* open_ageing_window(QWidget* parent, DatabaseManager& db);
// The client's statement from the first of January to today (the balance before it brought
// forward), as a PDF saved where the user says. Returns the path, empty when cancelled.
QString export_client_statement(QWidget* parent, DatabaseManager& db, int64_t cliente_id);

}  // namespace vendara::ui
