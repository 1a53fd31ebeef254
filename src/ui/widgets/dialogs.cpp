/*
 * Puts the program's messages, questions and file pickers behind one replaceable Dialogs object.
 * Callers go through dialogs(), which reads a single shared pointer held by instance();
 * set_dialogs() swaps that pointer. The default implementation runs modal Qt dialogs, so each call
 * blocks until the user answers, and it turns a cancelled text or file prompt into nullopt.
 */
#include "widgets/dialogs.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace vendara::ui {

namespace {

// A message box with Spanish buttons whatever Qt translations the machine has.
int run_box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text, bool question) {
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    if (question) {
        box.addButton("Sí", QMessageBox::YesRole);
        QAbstractButton* no = box.addButton("No", QMessageBox::NoRole);
        // Escape or closing the window then answers No, so ask_yes_no() returns false.
        box.setEscapeButton(no);
    } else {
        box.addButton("Aceptar", QMessageBox::AcceptRole);
    }
    box.exec();
    // The buttons are custom ones, so the answer is read from the clicked button's role and not
    // from exec()'s return value.
    return box.buttonRole(box.clickedButton());
}

class MessageBoxDialogs : public Dialogs {
public:
    void info(QWidget* p, const QString& t, const QString& x) override {
        run_box(p, QMessageBox::Information, t, x, false);
    }
    void warning(QWidget* p, const QString& t, const QString& x) override {
        run_box(p, QMessageBox::Warning, t, x, false);
    }
    bool info_with_action(QWidget* p, const QString& t, const QString& x, const QString& action) override {
        QMessageBox box(QMessageBox::Information, t, x, QMessageBox::NoButton, p);
        box.setTextInteractionFlags(Qt::TextSelectableByMouse);
        QAbstractButton* act = box.addButton(action, QMessageBox::ActionRole);
        box.addButton("Aceptar", QMessageBox::AcceptRole);
        box.exec();
        // Compared by pointer, so only the action button itself gives true; Aceptar gives false.
        return box.clickedButton() == act;
    }
    void error(QWidget* p, const QString& t, const QString& x) override {
        run_box(p, QMessageBox::Critical, t, x, false);
    }
    bool ask_yes_no(QWidget* p, const QString& t, const QString& x) override {
        return run_box(p, QMessageBox::Question, t, x, true) == QMessageBox::YesRole;
    }
    std::optional<QString> ask_text(QWidget* p, const QString& t, const QString& label, const QString& initial,
                                    bool password) override {
        QInputDialog d(p);
        d.setWindowTitle(t);
        d.setLabelText(label);
        d.setTextValue(initial);
        d.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
        d.setOkButtonText("Aceptar");
        d.setCancelButtonText("Cancelar");
        // Cancelling gives nullopt, while accepting an empty field gives an empty string, so
        // callers can tell the two apart.
        if (d.exec() != QDialog::Accepted) return std::nullopt;
        return d.textValue();
    }
    std::optional<QString> pick_folder(QWidget* p, const QString& t, const QString& start) override {
        QString d = QFileDialog::getExistingDirectory(p, t, start);
        // Qt reports a cancelled picker as an empty path.
        if (d.isEmpty()) return std::nullopt;
        return d;
    }
    std::optional<QString> pick_file(QWidget* p, const QString& t, const QString& filter, bool save,
                                     const QString& suggested) override {
        // The suggested path is where either picker starts; when saving it can also propose the
        // file name.
        QString f = save ? QFileDialog::getSaveFileName(p, t, suggested, filter)
                         : QFileDialog::getOpenFileName(p, t, suggested, filter);
        if (f.isEmpty()) return std::nullopt;
        return f;
    }
};

// Returns the pointer by reference so that set_dialogs() can replace it. The default is created on
// first use.
std::shared_ptr<Dialogs>& instance() {
    static std::shared_ptr<Dialogs> d = std::make_shared<MessageBoxDialogs>();
    return d;
}
}  // namespace

Dialogs& dialogs() { return *instance(); }
// A null pointer brings back the message boxes, so dialogs() always has an object to dereference.
// The old object dies here if nobody else owns it, so do not keep a reference from dialogs()
// across this call.
void set_dialogs(std::shared_ptr<Dialogs> d) { instance() = d ? std::move(d) : std::make_shared<MessageBoxDialogs>(); }

}  // namespace vendara::ui
