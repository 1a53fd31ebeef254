#include "widgets/dialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace vendara::ui {

namespace {
class MessageBoxDialogs : public Dialogs {
public:
    void info(QWidget* p, const QString& t, const QString& x) override { QMessageBox::information(p, t, x); }
    void warning(QWidget* p, const QString& t, const QString& x) override { QMessageBox::warning(p, t, x); }
    void error(QWidget* p, const QString& t, const QString& x) override { QMessageBox::critical(p, t, x); }
    bool ask_yes_no(QWidget* p, const QString& t, const QString& x) override {
        return QMessageBox::question(p, t, x, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    }
    std::optional<QString> ask_text(QWidget* p, const QString& t, const QString& label, const QString& initial,
                                    bool password) override {
        bool ok = false;
        QString v = QInputDialog::getText(p, t, label, password ? QLineEdit::Password : QLineEdit::Normal, initial, &ok);
        if (!ok) return std::nullopt;
        return v;
    }
    std::optional<QString> pick_folder(QWidget* p, const QString& t, const QString& start) override {
        QString d = QFileDialog::getExistingDirectory(p, t, start);
        if (d.isEmpty()) return std::nullopt;
        return d;
    }
};

std::shared_ptr<Dialogs>& instance() {
    static std::shared_ptr<Dialogs> d = std::make_shared<MessageBoxDialogs>();
    return d;
}
}  // namespace

Dialogs& dialogs() { return *instance(); }
void set_dialogs(std::shared_ptr<Dialogs> d) { instance() = d ? std::move(d) : std::make_shared<MessageBoxDialogs>(); }

}  // namespace vendara::ui
