/*
 * Shows the open sales as a scrolling row of buttons. draw throws away the old entries and builds
 * new ones from the tabs it is given, and each button reports its tab's position by signal. The
 * scroll bar's range decides whether the arrows show, and ensure_active_visible brings the active
 * entry into view after a draw or a change of range. As positions are fixed when the buttons are
 * made, call draw again after tabs are added, removed or reordered.
 */
#include "modules/pos/sale_tab_bar.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include "support/text.h"
#include "theme/theme.h"

namespace vendara::ui {

SaleTabBar::SaleTabBar(QWidget* parent) : QFrame(parent) {
    setFixedHeight(45);
    Theme::set_role(this, "card", "panel");
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(10, 5, 10, 5);
    h->setSpacing(4);
    // Tabs beyond the bar's width scroll (arrows, wheel) instead of widening the window.
    auto arrow = [this](const char* text, const QString& tip, int step) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName("tabArrow");
        b->setFixedSize(24, 35);
        b->setFont(Theme::font(16, true));
        b->setCursor(Qt::PointingHandCursor);
        b->setToolTip(tip);
        b->setStyleSheet(QString("QPushButton#tabArrow { background-color: %1; color: %2; border: none; border-radius: 8px; }"
                                 "QPushButton#tabArrow:hover { background-color: %3; }")
                             .arg(Theme::BG_ACCENT, Theme::TEXT_PRIMARY, Theme::BORDER));
        // scroll_ is looked up at the click, so the arrows can be made before it exists. The
        // scroll bar limits the value to its range, so the step needs no check at either end.
        connect(b, &QPushButton::clicked, this, [this, step] {
            scroll_->horizontalScrollBar()->setValue(scroll_->horizontalScrollBar()->value() + step);
        });
        b->hide();
        return b;
    };
    left_ = arrow("‹", "Pestañas anteriores", -150);
    right_ = arrow("›", "Pestañas siguientes", 150);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName("tabScroll");
    scroll_->setFrameShape(QFrame::NoFrame);
    // Hidden, but it still holds the position that the arrows and the wheel change.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->setFixedHeight(35);
    // Ignored makes the layout disregard the width the tabs would like; the area takes what the
    // arrows and the new-sale button leave.
    scroll_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    scroll_->setStyleSheet("QScrollArea#tabScroll, QWidget#tabStrip { background: transparent; }");
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->viewport()->installEventFilter(this);
    // Made without a parent because setWidget below takes ownership.
    auto* strip = new QWidget();
    strip->setObjectName("tabStrip");
    tabs_layout_ = new QHBoxLayout(strip);
    tabs_layout_->setContentsMargins(0, 0, 0, 0);
    tabs_layout_->setSpacing(2);
    scroll_->setWidget(strip);
    // The maximum is how far the strip outgrows the viewport: a strip of 700 in a viewport of 500
    // gives 200, and one that fits gives 0 and hides the arrows.
    connect(scroll_->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        left_->setVisible(max > 0);
        right_->setVisible(max > 0);
        ensure_active_visible();
    });
    h->addWidget(left_);
    h->addWidget(scroll_, 1);
    h->addWidget(right_);
    new_tab_btn_ = new QPushButton("+ Nueva Venta (F2)", this);
    new_tab_btn_->setFixedSize(140, 35);
    new_tab_btn_->setFont(Theme::font(11, true));
    new_tab_btn_->setCursor(Qt::PointingHandCursor);
    Theme::set_role(new_tab_btn_, "btn", "primary");
    connect(new_tab_btn_, &QPushButton::clicked, this, [this] { emit new_tab_clicked(); });
    h->addWidget(new_tab_btn_);
}

void SaleTabBar::ensure_active_visible() {
    // The range can change before the first draw, when active_ is still -1 and there are no
    // buttons.
    if (active_ < 0 || active_ >= static_cast<int>(tab_buttons_.size())) return;
    // The whole entry, not just its label button, so that the ✕ is scrolled into view too. The
    // guarded pointer turns null if another draw deletes the entry before the timer fires.
    QPointer<QWidget> entry = tab_buttons_[static_cast<size_t>(active_)]->parentWidget();
    // Now, and again once the strip has laid the new entries out (the range then changes too).
    scroll_->ensureWidgetVisible(entry, 0, 0);
    QTimer::singleShot(0, this, [this, entry] {
        if (entry) scroll_->ensureWidgetVisible(entry, 0, 0);
    });
}

void SaleTabBar::draw(const std::vector<std::unique_ptr<SaleTab>>& tabs, int active) {
    active_ = active;
    // takeAt hands over the layout item, which is deleted here; that does not delete its widget.
    // The stretch at the end has no widget.
    while (QLayoutItem* item = tabs_layout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            // A draw may be the answer to a click on one of these very buttons, so they are
            // deleted later, once their signal has returned, and hidden now so they vanish at
            // once.
            w->deleteLater();
        }
        delete item;
    }
    tab_buttons_.clear();
    close_buttons_.clear();
    // The last sale left gets no ✕, so close_buttons_ is either empty or as long as tab_buttons_.
    const bool closable = tabs.size() > 1;
    for (int i = 0; i < static_cast<int>(tabs.size()); ++i) {
        const SaleTab& tab = *tabs[static_cast<size_t>(i)];
        const bool is_active = i == active;
        auto* entry = new QFrame(this);
        entry->setObjectName("saleTab");
        entry->setFixedHeight(35);
        // The 110 and 25 pixel widths are repeated in the setFixedSize calls below; change both
        // together.
        entry->setStyleSheet(
            QString("QFrame#saleTab { background-color: %1; border-radius: 8px; }"
                    "QFrame#saleTab:hover { background-color: %2; }"
                    "QFrame#saleTab QPushButton { background: transparent; border: none; color: %3; padding: 0px;"
                    " min-width: 110px; max-width: 110px; }"
                    "QFrame#saleTab QPushButton#closeTab { color: %4; min-width: 25px; max-width: 25px; }"
                    "QFrame#saleTab QPushButton#closeTab:hover { color: %5; }")
                .arg(is_active ? Theme::PRIMARY : Theme::BG_ACCENT, is_active ? Theme::PRIMARY_HOVER : Theme::BORDER,
                     is_active ? "#ffffff" : Theme::TEXT_SECONDARY, is_active ? "#ffffff" : Theme::TEXT_MUTED,
                     Theme::DANGER));
        auto* h = new QHBoxLayout(entry);
        h->setContentsMargins(4, 2, 4, 2);
        h->setSpacing(0);
        auto* b = new QPushButton(qs(tab_label(tab)), entry);
        b->setFixedSize(110, 30);
        b->setFont(Theme::font(11, is_active));
        b->setCursor(Qt::PointingHandCursor);
        // The label may be cut, so the tip carries the full client text.
        b->setToolTip(qs(tab.has_client() ? tab.cliente : "Venta #" + std::to_string(tab.id)));
        // The position is captured by value and stays right until the tabs change.
        connect(b, &QPushButton::clicked, this, [this, i] { emit tab_clicked(i); });
        h->addWidget(b);
        tab_buttons_.push_back(b);
        if (closable) {
            auto* x = new QPushButton(QString::fromUtf8("✕"), entry);
            x->setObjectName("closeTab");
            x->setFixedSize(25, 25);
            x->setFont(Theme::font(10));
            x->setCursor(Qt::PointingHandCursor);
            x->setToolTip("Cerrar venta");
            connect(x, &QPushButton::clicked, this, [this, i] { emit close_clicked(i); });
            h->addWidget(x);
            close_buttons_.push_back(x);
        }
        // Also moves the entry from the bar into the strip, which ensureWidgetVisible needs in
        // order to scroll to it.
        tabs_layout_->addWidget(entry);
    }
    tabs_layout_->addStretch(1);
    ensure_active_visible();
}

bool SaleTabBar::eventFilter(QObject* watched, QEvent* event) {
    if (scroll_ && watched == scroll_->viewport() && event->type() == QEvent::Wheel) {
        auto* w = static_cast<QWheelEvent*>(event);
        // A vertical turn comes first, a sideways one counts only without it. A wheel step down
        // gives -120, so the value grows by 120 and later tabs come into view.
        const int delta = w->angleDelta().y() != 0 ? w->angleDelta().y() : w->angleDelta().x();
        QScrollBar* bar = scroll_->horizontalScrollBar();
        bar->setValue(bar->value() - delta);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

}  // namespace vendara::ui
