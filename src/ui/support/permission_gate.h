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
// not at all (where a greyed control would only be clutter). Approve greys it the same way but
// leaves it pressable: the action is one a supervisor may approve on the spot, and a press is
// what asks for that approval.
enum class GateMode { Disable, Hide, Approve };

// Offers `control` only to a user who may `permiso`, read from the store now: otherwise it is
// disabled with "No tiene permiso para …" as its tooltip (or hidden). Returns whether the user
// may. A control a view enables later (by selection) asks gate_allows() first.
bool gate_control(QWidget* control, DatabaseManager& db, const char* permiso, GateMode mode = GateMode::Disable);
// An action has no pressable greyed look: Approve disables it like Disable.
bool gate_action(QAction* action, DatabaseManager& db, const char* permiso, GateMode mode = GateMode::Disable);
// The same for one tab: disabled with the reason as the tab's tooltip.
bool gate_tab(QTabWidget* tabs, int index, DatabaseManager& db, const char* permiso);
// Whether gate_control let `control` through (true for a control never gated). A control gated
// with Approve that the user may now use is shown as usual again when gated once more.
bool gate_allows(const QWidget* control);
// The words a gated control shows.
QString gate_reason(const char* permiso);

}  // namespace vendara::ui
