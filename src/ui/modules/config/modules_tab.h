#pragma once
#include <QWidget>
#include <functional>

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

class Switch;

// "Módulos": the switches of the liquor store, bakery and restaurant modules.
class ModulesTab : public QWidget {
    Q_OBJECT
public:
    // `menu_changed` rebuilds the shell's menu after a switch was written.
    ModulesTab(QWidget* parent, DatabaseManager& db, std::function<void()> menu_changed);

    // mod_licoreria, mod_panaderia or mod_restaurante.
    Switch* module_switch(const QString& key) const;
    // Writes the three flags from the switches; reports every refused write and shows the
    // stored state again.
    void save_modules();

private:
    void load_data();

    DatabaseManager& db_;
    std::function<void()> menu_changed_;
    std::vector<std::pair<QString, Switch*>> switches_;
};

}  // namespace vendara::ui
