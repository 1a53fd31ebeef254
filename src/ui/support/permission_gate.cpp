/*
 * Applies a permission to a control, action or tab by hiding, disabling or restyling it. The
 * answer is taken from the database at the moment of the call. gate_control also records it as a
 * property on the widget, which gate_allows reads later, so a control greyed for approval can stay
 * pressable and still be recognized as refused.
 */
#include "support/permission_gate.h"

#include <QAction>
#include <QStyle>
#include <QTabWidget>
#include <QVariant>
#include <QWidget>

#include "database_manager.h"
#include "records/permission.h"

namespace vendara::ui {

namespace {
constexpr const char* kRefusedProperty = "vendara_gate_refused";
// The tooltip a control had before an Approve gate put the reason there.
constexpr const char* kOwnTipProperty = "vendara_gate_own_tip";
// Styled greyed by the theme while it stays pressable.
constexpr const char* kStyleProperty = "gate";

void set_approval_look(QWidget* control, bool refused, const QString& reason) {
    const bool was = control->property(kStyleProperty).toString() == "approval";
    // Saved only on entering the refused look; on a repeated refusal the tooltip is already the
    // reason and would replace the control's own.
    if (refused && !was) control->setProperty(kOwnTipProperty, control->toolTip());
    if (refused) control->setToolTip(reason + " Un supervisor puede autorizarlo.");
    else if (was) control->setToolTip(control->property(kOwnTipProperty).toString());
    if (refused == was) return;
    control->setProperty(kStyleProperty, refused ? QString("approval") : QString());
    // Style sheet rules on a dynamic property are not matched again when it changes; unpolish and
    // polish force that.
    control->style()->unpolish(control);
    control->style()->polish(control);
    control->update();
}
}  // namespace

QString gate_reason(const char* permiso) { return QString::fromStdString(permission_refusal(permiso)); }

bool gate_control(QWidget* control, DatabaseManager& db, const char* permiso, GateMode mode) {
    if (!control) return false;
    const bool allowed = db.may(permiso);
    control->setProperty(kRefusedProperty, !allowed);
    if (mode == GateMode::Approve) {
        set_approval_look(control, !allowed, gate_reason(permiso));
        return allowed;
    }
    // Only Approve undoes an earlier refusal; the other modes do not show or enable the control
    // again.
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
    // Any mode but Hide disables the action, Approve included.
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

// A control that was never gated lacks the property and counts as allowed; null counts as refused.
bool gate_allows(const QWidget* control) { return control && !control->property(kRefusedProperty).toBool(); }

}  // namespace vendara::ui
