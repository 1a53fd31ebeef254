#pragma once
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QPushButton;
class QWidget;

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

class GuiPost;

// Caja Virtual's fiscal reports: "Reporte X" and "Reporte Z" on the configured machine, run off
// the GUI thread; the Z's counter is kept with the session when one is named.
struct FiscalReportButtons {
    QWidget* row = nullptr;
    QPushButton* x = nullptr;
    QPushButton* z = nullptr;
};
FiscalReportButtons make_fiscal_report_buttons(QWidget* parent, DatabaseManager& db, std::shared_ptr<GuiPost> post,
                                               std::function<std::optional<int64_t>()> session);

void run_fiscal_report(QWidget* view, std::shared_ptr<GuiPost> post, DatabaseManager& db, bool z,
                       std::optional<int64_t> sesion_id, std::function<void()> done = {});

// After a closing with a fiscal machine: asks for the day's Z and prints it.
void ask_for_closing_z(QWidget* view, std::shared_ptr<GuiPost> post, DatabaseManager& db, int64_t sesion_id);

}  // namespace vendara::ui
