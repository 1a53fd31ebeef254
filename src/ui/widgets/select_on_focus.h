#pragma once

class QLineEdit;

namespace vendara::ui {

// A field that shows a value to edit selects all of it when it takes the focus (by keyboard or
// by a click), so what the operator types replaces the value instead of joining it.
void select_on_focus(QLineEdit* edit);

}  // namespace vendara::ui
