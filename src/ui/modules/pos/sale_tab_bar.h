#pragma once
#include <QFrame>
#include <memory>
#include <vector>

#include "modules/pos/sale_tab.h"

class QHBoxLayout;
class QPushButton;
class QScrollArea;

namespace vendara::ui {

// The terminal's strip of open sales: one entry per tab (the active one highlighted, a ✕ on each
// while more than one is open), arrows and the wheel when they do not fit, and "+ Nueva Venta".
// It only draws and reports clicks; the terminal decides what they do.
class SaleTabBar : public QFrame {
    Q_OBJECT
public:
    explicit SaleTabBar(QWidget* parent);

    void draw(const std::vector<std::unique_ptr<SaleTab>>& tabs, int active);

    QScrollArea* scroll() const { return scroll_; }
    QPushButton* new_tab_button() const { return new_tab_btn_; }
    const std::vector<QPushButton*>& tab_buttons() const { return tab_buttons_; }
    const std::vector<QPushButton*>& close_buttons() const { return close_buttons_; }

signals:
    void tab_clicked(int index);
    void close_clicked(int index);
    void new_tab_clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ensure_active_visible();

    int active_ = -1;
    QScrollArea* scroll_ = nullptr;
    QPushButton* left_ = nullptr;
    QPushButton* right_ = nullptr;
    QHBoxLayout* tabs_layout_ = nullptr;
    QPushButton* new_tab_btn_ = nullptr;
    std::vector<QPushButton*> tab_buttons_;
    std::vector<QPushButton*> close_buttons_;
};

}  // namespace vendara::ui
