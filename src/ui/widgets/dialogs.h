#pragma once
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

namespace vendara::ui {

// Every message box, question, text prompt and folder picker goes through here, so that
// views can be driven by tests with a scripted implementation.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void info(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void error(QWidget* parent, const QString& title, const QString& text) = 0;
    // Yes/no question; true for yes.
    virtual bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) = 0;
    // A line of text; nullopt when cancelled.
    virtual std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& label,
                                            const QString& initial = QString(), bool password = false) = 0;
    // A folder; nullopt when cancelled.
    virtual std::optional<QString> pick_folder(QWidget* parent, const QString& title, const QString& start = QString()) = 0;
    // A file to read (`save` false) or to write (`save` true, starting from `suggested`);
    // `filter` as Qt's file dialogs take it ("Archivos CSV (*.csv)"); nullopt when cancelled.
    virtual std::optional<QString> pick_file(QWidget* parent, const QString& title, const QString& filter,
                                             bool save = false, const QString& suggested = QString()) = 0;
    // A notice with one more button (`action`, e.g. "Abrir carpeta") beside "Aceptar"; true when
    // that button was pressed. Without its own box an implementation shows info() and says false.
    virtual bool info_with_action(QWidget* parent, const QString& title, const QString& text, const QString& action) {
        (void)action;
        info(parent, title, text);
        return false;
    }
};

// The process-wide instance (QMessageBox-based unless a test installed another).
Dialogs& dialogs();
void set_dialogs(std::shared_ptr<Dialogs> d);

}  // namespace vendara::ui
