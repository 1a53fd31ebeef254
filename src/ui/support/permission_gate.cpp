#include "support/permission_gate.h"

#include <QAction>
#include <QTabWidget>
#include <QVariant>
#include <QWidget>

#include "database_manager.h"
#include "records/permission.h"

namespace vendara::ui {

namespace {
constexpr const char* kRefusedProperty = "vendara_gate_refused";
}

QString gate_reason(const char* permiso) { return QString::fromStdString(permission_refusal(permiso)); }

bool gate_control(QWidget* control, DatabaseManager& db, const char* permiso, GateMode mode) {
    if (!control) return false;
    const bool allowed = db.may(permiso);
    control->setProperty(kRefusedProperty, !allowed);
    if (allowed) return true;
    if (mode == GateMode::Hide) {
        control->hide();
    } else {
        control->setEnabled(false);
        control->setToolTip(gate_reason(permiso));
    }
    return false;
}

bool gate_action(QAction* action, DatabaseManager& db, const char* permiso, GateMode mode) {
    if (!action) return false;
    const bool allowed = db.may(permiso);
    if (allowed) return true;
    if (mode == GateMode::Hide) {
        action->setVisible(false);
    } else {
        action->setEnabled(false);
        action->setToolTip(gate_reason(permiso));
        action->setStatusTip(gate_reason(permiso));
    }
    return false;
}

bool gate_tab(QTabWidget* tabs, int index, DatabaseManager& db, const char* permiso) {
    if (!tabs || index < 0 || index >= tabs->count()) return false;
    if (db.may(permiso)) return true;
    tabs->setTabEnabled(index, false);
    tabs->setTabToolTip(index, gate_reason(permiso));
    return false;
}

bool gate_allows(const QWidget* control) { return control && !control->property(kRefusedProperty).toBool(); }

}  // namespace vendara::ui
