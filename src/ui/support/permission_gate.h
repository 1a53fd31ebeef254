#pragma once
#include <QString>

class QAction;
class QTabWidget;
class QWidget;

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

// How a control the user may not use is shown: greyed out with the reason as its tooltip, or
// not at all (where a greyed control would only be clutter).
enum class GateMode { Disable, Hide };

// Offers `control` only to a user who may `permiso`, read from the store now: otherwise it is
// disabled with "No tiene permiso para …" as its tooltip (or hidden). Returns whether the user
// may. A control a view enables later (by selection) asks gate_allows() first.
bool gate_control(QWidget* control, DatabaseManager& db, const char* permiso, GateMode mode = GateMode::Disable);
bool gate_action(QAction* action, DatabaseManager& db, const char* permiso, GateMode mode = GateMode::Disable);
// The same for one tab: disabled with the reason as the tab's tooltip.
bool gate_tab(QTabWidget* tabs, int index, DatabaseManager& db, const char* permiso);
// Whether gate_control let `control` through (true for a control never gated).
bool gate_allows(const QWidget* control);
// The words a gated control shows.
QString gate_reason(const char* permiso);

}  // namespace vendara::ui
