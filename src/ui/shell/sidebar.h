#pragma once
#include <QFrame>
#include <QList>
#include <optional>
#include <vector>

#include "shell/module_registry.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vendara::ui {
class NativeScrollableFrame;
}

namespace vendara::ui {

class AppPOS;

// The left menu: title and collapse button, the user, the entries for the user's role and the
// business's module switches, and the footer with the rate panel, "Actualizar Tasa" and
// "Cerrar Sesión".
class Sidebar : public QFrame {
    Q_OBJECT
public:
    static constexpr int expanded_width = 220;
    static constexpr int collapsed_width = 60;

    explicit Sidebar(AppPOS& app, QWidget* parent = nullptr);

    // Rebuilds the entries from the role and the configuration; `active_text` is drawn active.
    void refresh_menu(const QString& active_text = "Inicio");
    // Draws active again the entry of the view in the content area (after a window of its own closed).
    void show_content_entry() { refresh_menu(content_active_); }
    const QString& content_entry() const { return content_active_; }
    void refresh_user_info();
    void toggle_sidebar();
    // Stores the rates (usdt and euro only when given) and, while expanded, rewrites the panel.
    void update_tasa(double bcv, std::optional<double> usdt = std::nullopt, std::optional<double> euro = std::nullopt);

    bool sidebar_is_open() const { return open_; }
    const QString& active_text() const { return active_; }
    QStringList menu_labels() const;
    QPushButton* menu_button(const QString& label) const;
    QLabel* bcv_label() const { return bcv_; }
    // The stored rate's date and source, marked when stale; the parallel rate when shown.
    QLabel* tasa_date_label() const { return tasa_date_; }
    QLabel* paralelo_label() const { return paralelo_; }
    bool tasa_marked_stale() const { return stale_; }
    QLabel* euro_label() const { return euro_; }
    QLabel* usdt_label() const { return usdt_; }
    QPushButton* rate_button() const { return rate_btn_; }
    QPushButton* logout_button() const { return logout_btn_; }
    QPushButton* lock_button() const { return lock_btn_; }
    QPushButton* toggle_button() const { return toggle_btn_; }
    NativeScrollableFrame* menu_area() const { return scroll_; }
    QLabel* name_label() const { return name_; }
    QLabel* role_label() const { return role_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void style_entry(QPushButton* b, const MenuEntry& e, bool active);
    // Sizes the entries to the menu's height: full height when they all fit, shorter when that
    // makes them fit, else as many whole entries as fit, scrolled an entry at a time.
    void fit_entries();
    // Scrolls the list so the active entry shows whole.
    void reveal_active();
    int entry_pitch_ = 49;
    void style_footer();

    AppPOS& app_;
    bool open_ = true;
    QString active_;
    QString content_active_ = "Inicio";
    double tasa_val_ = 1.0, usdt_val_ = 0.0, euro_val_ = 0.0;

    QHBoxLayout* header_layout_;
    QLabel* title_;
    QPushButton* toggle_btn_;
    QWidget* user_block_;
    QLabel* name_;
    QLabel* role_;
    NativeScrollableFrame* scroll_ = nullptr;
    QVBoxLayout* entries_layout_;
    QList<QPushButton*> menu_buttons_;
    std::vector<MenuEntry> entries_;
    QWidget* rate_panel_;
    QLabel* bcv_;
    QLabel* tasa_date_;
    QLabel* paralelo_;
    bool stale_ = false;
    QLabel* euro_;
    QLabel* usdt_;
    QPushButton* rate_btn_;
    QPushButton* logout_btn_;
    QPushButton* lock_btn_ = nullptr;
};

}  // namespace vendara::ui
