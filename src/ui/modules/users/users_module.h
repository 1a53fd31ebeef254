#pragma once
#include <QFrame>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace vendara {
class AuthSystem;
class DatabaseManager;
}  // namespace vendara

namespace vendara::ui {

class PermissionsTab;
class PinPanel;
class UserForm;
class UserTableModel;

// User accounts. Management mode ("Gestión de Usuarios", no filter) lists every user with a
// search, creates, edits and deletes them; profile mode ("Mi Perfil", the logged-in user's id as
// filter) shows only that user, whose role cannot change. Nobody deletes the main administrator
// or their own account.
class UsersModule : public QFrame {
    Q_OBJECT
public:
    // `on_self_changed` runs after the logged-in user edited their own account (the shell
    // redraws its header and menu).
    UsersModule(QWidget* parent, DatabaseManager& db, AuthSystem& auth,
                std::optional<int64_t> user_id_filter = std::nullopt, std::function<void()> on_self_changed = {});

    void load_data();
    void update_delete_btn_state();
    void delete_selected_users();
    UserForm* open_user_window(bool edit);
    bool profile_mode() const { return user_id_filter_.has_value(); }

    QTableView* table() const { return table_; }
    UserTableModel* model() const { return model_; }
    QLineEdit* search_entry() const { return search_; }
    QPushButton* delete_button() const { return delete_btn_; }
    QPushButton* new_button() const { return new_btn_; }
    QPushButton* edit_button() const { return edit_btn_; }
    QLabel* login_hint() const { return login_hint_; }
    // Management mode: the "Usuarios" and "Permisos" tabs.
    QTabWidget* tabs() const { return tabs_; }
    PermissionsTab* permissions_tab() const { return permissions_tab_; }
    // The signed-in user's own PIN: below the list in profile mode, the "Mi PIN" tab otherwise.
    PinPanel* pin_panel() const { return pin_panel_; }

private:
    DatabaseManager& db_;
    AuthSystem& auth_;
    std::optional<int64_t> user_id_filter_;
    std::function<void()> on_self_changed_;
    QLineEdit* search_ = nullptr;
    QPushButton* new_btn_ = nullptr;
    QPushButton* delete_btn_ = nullptr;
    QPushButton* edit_btn_ = nullptr;
    QLabel* login_hint_ = nullptr;
    QTableView* table_;
    UserTableModel* model_;
    QTabWidget* tabs_ = nullptr;
    PermissionsTab* permissions_tab_ = nullptr;
    PinPanel* pin_panel_ = nullptr;
};

}  // namespace vendara::ui
