#pragma once
#include <QFrame>
#include <QStringList>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace vendara {
class DatabaseManager;
class AuthSystem;
}  // namespace vendara

namespace vendara::ui {

class IconFactory;
class SegmentedButton;
class Switch;

// The first-run wizard: business data and a new administrator password, the optional business
// modules, and the finish that writes them and marks the setup complete.
class WelcomeModule : public QFrame {
    Q_OBJECT
public:
    static inline const QStringList steps = {"1. Datos de Empresa", "2. Activar Módulos", "3. Finalizar"};
    // The configuration keys of step 1 and of step 2, in the order they are written.
    static const std::vector<std::string>& entry_keys();
    static const std::vector<std::string>& mod_keys();

    WelcomeModule(QWidget* parent, DatabaseManager& db, AuthSystem& auth, std::function<void()> on_complete,
                  const IconFactory* icons = nullptr);

    void next_tab();
    void prev_tab();
    // Writes everything; the callback runs only when every write succeeded.
    void finish_setup();
    // Shows a step as a click on its header does (the footer buttons stay as they are).
    void select_step(const QString& step);

    QString current_step() const;
    QLineEdit* entry(const std::string& key) const { return entries_.at(key); }
    Switch* mod_switch(const std::string& key) const { return mods_.at(key); }
    QPushButton* next_button() const { return next_btn_; }
    QPushButton* prev_button() const { return prev_btn_; }
    SegmentedButton* step_header() const { return header_; }
    // The last step's line with the login name the administrator will use from now on.
    QLabel* login_label() const { return login_label_; }

private:
    QWidget* build_business_step();
    QWidget* build_modules_step();
    QWidget* build_finish_step();
    void show_step(int index);
    void set_next_button(bool finish);

    DatabaseManager& db_;
    AuthSystem& auth_;
    std::function<void()> on_complete_;
    const IconFactory* icons_;
    std::map<std::string, QLineEdit*> entries_;
    std::map<std::string, Switch*> mods_;
    SegmentedButton* header_;
    QStackedWidget* pages_;
    QPushButton* prev_btn_;
    QPushButton* next_btn_;
    QLabel* login_label_ = nullptr;
};

}  // namespace vendara::ui
