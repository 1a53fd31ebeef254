#pragma once
#include <QString>
#include <functional>
#include <memory>

#include "records/fiscal_document.h"

class QWidget;

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

class GuiPost;

// What the cashier reads when a fiscal document could not be printed: the machine's reason and
// that the sale stands.
QString fiscal_failure_text(const FiscalIssueReport& r);

// Tells the cashier "Imprimiendo factura fiscal…", issues the outbox's documents off the GUI
// thread, and says how it went: a toast with the number, or a warning with the reason
// ("Impresora sin papel", "Se requiere reporte Z", "Impresora no responde"). `done` runs on the
// GUI thread afterwards.
void issue_fiscal_in_background(QWidget* view, std::shared_ptr<GuiPost> post, DatabaseManager& db,
                                std::function<void(const FiscalIssueReport&)> done = {});

}  // namespace vendara::ui
