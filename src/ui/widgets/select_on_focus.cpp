/*
 * Gives a line edit an event filter that selects its whole text just after it gains the focus.
 */
#include "widgets/select_on_focus.h"

#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace vendara::ui {

namespace {

class SelectOnFocus : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            // After the click that gave the focus has placed the cursor.
            QPointer<QLineEdit> edit = qobject_cast<QLineEdit*>(watched);
            // Runs from the event loop, by when the focus may have moved on, so it is checked
            // again.
            QTimer::singleShot(0, edit, [edit] {
                if (edit && edit->hasFocus()) edit->selectAll();
            });
        }
        // Returning false lets the edit still handle the event itself.
        return false;
    }
};

}  // namespace

void select_on_focus(QLineEdit* edit) {
    if (!edit) return;
    edit->installEventFilter(new SelectOnFocus(edit));
}

}  // namespace vendara::ui
