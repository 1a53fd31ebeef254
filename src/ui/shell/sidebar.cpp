/*
 * Builds the shell's left column once, then restyles it in place as the session, the rates, the
 * theme and the width change. The constructor makes the header, user block, scrolling list and
 * footer but leaves the list empty; refresh_menu fills it from the module registry, the
 * configuration and the user's permissions. open_ decides whether style_entry and style_footer
 * draw text or icons alone. fit_entries records entry_pitch_, a button's height plus its gap, and
 * the scroll handler and reveal_active count in that unit, so it has to run whenever the buttons
 * or the list's height change.
 */
#include "shell/sidebar.h"

#include <algorithm>

#include "records/permission.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "rates/rate_age.h"
#include "shell/app_pos.h"
#include "shell/terminal_lock.h"
#include "util/clock.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "widgets/native_scrollable_frame.h"

namespace vendara::ui {

namespace {
// Reads a switch column as a boolean: a missing column or a null one counts as off, the same as 0.
bool flag(const Row& row, const char* key) {
    const Value* v = row.find(key);
    return v && !v->is_null() && v->as_int() != 0;
}
}  // namespace

Sidebar::Sidebar(AppPOS& app, QWidget* parent) : QFrame(parent), app_(app) {
    setObjectName("sidebar");
    Theme::set_role(this, "card", "panel");
    setFixedWidth(expanded_width);
    // The rate is only stored here, 1.0 if the read fails; the labels stay blank until update_tasa
    // writes them.
    try {
        tasa_val_ = app_.db().get_tasa_dolar();
    } catch (const std::exception&) {
        tasa_val_ = 1.0;
    }

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    // Header.
    auto* header = new QWidget(this);
    header->setFixedHeight(70);
    header_layout_ = new QHBoxLayout(header);
    auto* h = header_layout_;
    h->setContentsMargins(15, 0, 10, 0);
    title_ = new QLabel("MENÚ POS", header);
    title_->setFont(Theme::font(18, true));
    Theme::set_role(title_, "tone", "primary");
    toggle_btn_ = new QPushButton(header);
    toggle_btn_->setFixedSize(35, 35);
    toggle_btn_->setIconSize(QSize(20, 20));
    toggle_btn_->setCursor(Qt::PointingHandCursor);
    toggle_btn_->setToolTip("Contraer / expandir menú");
    Theme::set_role(toggle_btn_, "btn", "toggle");
    Theme::set_role(toggle_btn_, "compact", "true");
    connect(toggle_btn_, &QPushButton::clicked, this, [this] { app_.toggle_sidebar(); });
    h->addWidget(title_);
    h->addStretch(1);
    h->addWidget(toggle_btn_);
    v->addWidget(header);

    // User block.
    user_block_ = new QWidget(this);
    auto* u = new QVBoxLayout(user_block_);
    u->setContentsMargins(15, 0, 15, 15);
    u->setSpacing(2);
    name_ = new QLabel(user_block_);
    name_->setFont(Theme::font(14, true));
    Theme::set_role(name_, "tone", "primary");
    role_ = new QLabel(user_block_);
    role_->setFont(Theme::font(11));
    Theme::set_role(role_, "tone", "secondary");
    u->addWidget(name_);
    u->addWidget(role_);
    v->addWidget(user_block_);

    // Entries.
    auto* scroll = new NativeScrollableFrame(this, Theme::BG_PRIMARY);
    scroll_ = scroll;
    entries_layout_ = new QVBoxLayout(scroll->inner());
    entries_layout_->setContentsMargins(6, 0, 7, 0);
    entries_layout_->setSpacing(4);
    entries_layout_->addStretch(1);
    v->addWidget(scroll, 1);
    // The filter tells eventFilter when the list changes size, which is when the entry heights
    // have to be worked out again.
    scroll->installEventFilter(this);
    // Scrolled by whole entries, so no label is left half under the fold.
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        const int pitch = std::max(1, entry_pitch_);
        // Rounds to the nearest entry: with a pitch of 49, value 60 goes to 49 and value 80 goes
        // to 98. setValue runs this handler again, but a snapped value is already a multiple, and
        // a value held at the maximum does not change, so Qt emits nothing more.
        const int snapped = (value + pitch / 2) / pitch * pitch;
        if (snapped != value) scroll_->verticalScrollBar()->setValue(std::min(snapped, scroll_->verticalScrollBar()->maximum()));
    });

    // Footer.
    auto* footer = new QWidget(this);
    auto* f = new QVBoxLayout(footer);
    f->setContentsMargins(7, 0, 7, 15);
    f->setSpacing(8);
    auto* rule = new QFrame(footer);
    rule->setFixedHeight(1);
    Theme::set_role(rule, "card", "rule");
    f->addWidget(rule);
    rate_panel_ = new QWidget(footer);
    auto* r = new QVBoxLayout(rate_panel_);
    r->setContentsMargins(8, 4, 8, 4);
    r->setSpacing(3);
    bcv_ = new QLabel(rate_panel_);
    tasa_date_ = new QLabel(rate_panel_);
    paralelo_ = new QLabel(rate_panel_);
    euro_ = new QLabel(rate_panel_);
    usdt_ = new QLabel(rate_panel_);
    const std::pair<QLabel*, const char*> tones[] = {
        {bcv_, "warning"}, {tasa_date_, "secondary"}, {paralelo_, "secondary"}, {euro_, "info"}, {usdt_, "success"}};
    for (auto [label, tone] : tones) {
        label->setFont(Theme::font(12, true));
        Theme::set_role(label, "tone", tone);
        r->addWidget(label);
    }
    // Has to follow the loop, which gives all five labels size 12; these two are the small print
    // under the main rate.
    tasa_date_->setFont(Theme::font(10, true));
    paralelo_->setFont(Theme::font(10, true));
    paralelo_->setWordWrap(true);
    paralelo_->hide();
    // On MariaDB, which server this terminal works on: it moves to another when one fails.
    if (!app_.db().current_server().empty()) {
        auto* server = new QLabel(rate_panel_);
        server->setObjectName("sidebar_server");
        server->setFont(Theme::font(9));
        Theme::set_role(server, "tone", "secondary");
        r->addWidget(server);
        auto show_server = [this, server] {
            server->setText("Servidor: " + QString::fromStdString(app_.db().current_server()));
        };
        show_server();
        // Both the timer and its connection hang from the label, so the polling every 3 seconds
        // ends when the label is destroyed.
        auto* every = new QTimer(server);
        connect(every, &QTimer::timeout, server, show_server);
        every->start(3000);
    }
    f->addWidget(rate_panel_);
    rate_btn_ = new QPushButton("Actualizar Tasa", footer);
    rate_btn_->setFixedHeight(35);
    rate_btn_->setFont(Theme::font(11, true));
    rate_btn_->setCursor(Qt::PointingHandCursor);
    rate_btn_->setIconSize(QSize(20, 20));
    Theme::set_role(rate_btn_, "btn", "outline");
    connect(rate_btn_, &QPushButton::clicked, this, [this] { app_.update_tasa_ui(); });
    f->addWidget(rate_btn_, 0, Qt::AlignHCenter);
    // The quick cashier change: the terminal locks with its sales open behind the lock screen.
    lock_btn_ = new QPushButton("Bloquear", footer);
    lock_btn_->setObjectName("sidebar_lock");
    lock_btn_->setFixedHeight(35);
    lock_btn_->setFont(Theme::font(11, true));
    lock_btn_->setCursor(Qt::PointingHandCursor);
    lock_btn_->setIconSize(QSize(18, 18));
    Theme::set_role(lock_btn_, "btn", "outline");
    connect(lock_btn_, &QPushButton::clicked, this, [this] {
        // There may be no lock object. lock() also declines by itself, for instance with no
        // session or while a modal window is open.
        if (TerminalLock* lock = app_.terminal_lock()) lock->lock();
    });
    f->addWidget(lock_btn_, 0, Qt::AlignHCenter);
    logout_btn_ = new QPushButton("Cerrar Sesión", footer);
    logout_btn_->setFixedHeight(40);
    logout_btn_->setFont(Theme::font(12, true));
    logout_btn_->setCursor(Qt::PointingHandCursor);
    logout_btn_->setIconSize(QSize(20, 20));
    Theme::set_role(logout_btn_, "btn", "danger");
    // The shell rebuilds the window on logout: let this click finish first.
    connect(logout_btn_, &QPushButton::clicked, this, [this] {
        // The session ends in the core too: nothing is done on behalf of the user who left.
        QMetaObject::invokeMethod(
            &app_, [app = &app_] {
                // The call is queued on the shell and captures the shell, not the sidebar, so it
                // still runs if this widget is gone by then. The logout comes first, so the login
                // screen is shown with the session already closed.
                app->auth().logout();
                app->show_login();
            },
            Qt::QueuedConnection);
    });
    f->addWidget(logout_btn_, 0, Qt::AlignHCenter);
    v->addWidget(footer);

    // Touches the header, the user block, the rate panel and the three footer buttons, so it can
    // only run once all of them exist.
    style_footer();
    refresh_user_info();
    // Icons get their colour when they are made, so a theme change has to make them again. With
    // the same labels refresh_menu does that without replacing a button.
    connect(Theme::notifier(), &ThemeNotifier::changed, this,
            [this] { refresh_menu(active_); });
}

// Shows "Usuario" when nobody is signed in or the name is empty. The role line knows two cases,
// admin or not.
void Sidebar::refresh_user_info() {
    const auto& user = app_.auth().current_user;
    name_->setText(user && !user->nombre.empty() ? QString::fromStdString(user->nombre) : QString("Usuario"));
    role_->setText(app_.auth().is_admin() ? "Admin" : "Vendedor");
}

// Reads the configuration and the permissions again on each call, then either restyles the
// existing buttons or replaces them all. If the configuration can't be read the row stays empty
// and the module switches read as off.
void Sidebar::refresh_menu(const QString& active_text) {
    active_ = active_text;
    refresh_user_info();
    Row config;
    try {
        config = app_.db().get_config();
    } catch (const std::exception&) {
    }
    // What the user may do, read once for the whole menu.
    std::vector<std::string> granted;
    // A failed read leaves the list empty: the rate button is hidden and the permission lookup
    // below answers no to every key.
    try {
        granted = app_.db().my_permissions();
    } catch (const std::exception&) {
    }
    // The rate is offered to whoever may change it.
    if (rate_btn_)
        rate_btn_->setVisible(std::find(granted.begin(), granted.end(), std::string(perm::tasa_cambiar)) != granted.end());
    std::vector<MenuEntry> entries = app_.modules().menu_entries(
        app_.auth().is_admin(), [&config](const QString& key) { return flag(config, key.toStdString().c_str()); },
        [&granted](const QString& key) {
            return std::find(granted.begin(), granted.end(), key.toStdString()) != granted.end();
        });
    // The view that shows in the content area again when a window of its own closes.
    for (const MenuEntry& e : entries)
        if (e.label == active_text && !app_.modules().window_spec(e.id)) content_active_ = active_text;
    // Compares labels in order, so a reordered menu counts as a change. The button count is
    // checked too, because the loop below pairs buttons and entries by index.
    auto same_labels = [&] {
        if (entries.size() != entries_.size() || menu_buttons_.size() != static_cast<int>(entries.size())) return false;
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].label != entries_[i].label) return false;
        return true;
    };
    // The same entries: only the active one changes, and the list stays where the operator left it.
    if (same_labels()) {
        entries_ = std::move(entries);
        for (int i = 0; i < menu_buttons_.size(); ++i)
            style_entry(menu_buttons_[i], entries_[static_cast<size_t>(i)], entries_[static_cast<size_t>(i)].label == active_);
        style_footer();
        reveal_active();
        return;
    }
    // Taken before the buttons are replaced, to be put back once the new ones are laid out.
    const int scrolled = scroll_->verticalScrollBar()->value();
    // The clicked button may be the sender of the signal now running: remove it later.
    for (QPushButton* b : menu_buttons_) {
        b->hide();
        b->deleteLater();
    }
    menu_buttons_.clear();
    entries_ = std::move(entries);
    // New buttons go in from index 0 up, ahead of the old hidden ones still waiting to be deleted
    // and of the stretch added in the constructor, which keeps the list pushed to the top.
    int pos = 0;
    for (const MenuEntry& e : entries_) {
        auto* b = new QPushButton(this);
        b->setFixedHeight(45);
        b->setIconSize(QSize(20, 20));
        b->setCursor(Qt::PointingHandCursor);
        // menu_button looks entries up by this property, since the visible text is empty while the
        // menu is collapsed.
        b->setProperty("label", e.label);
        style_entry(b, e, e.label == active_text);
        // Copied for the click handler, because e refers into entries_, which the next refresh
        // replaces.
        ModuleId id = e.id;
        QString label = e.label;
        // The shell draws the entry active once the view really opened (a refused one is not).
        connect(b, &QPushButton::clicked, this, [this, id] { app_.route(id); });
        entries_layout_->insertWidget(pos++, b);
        menu_buttons_.append(b);
    }
    style_footer();
    fit_entries();
    // The scroll range is only right after the new buttons have been laid out, so the old position
    // is restored on the next turn of the event loop. reveal_active comes after it and moves the
    // list only if the active entry would be out of view.
    QPointer<Sidebar> self = this;
    QTimer::singleShot(0, this, [self, scrolled] {
        if (!self) return;
        self->scroll_->verticalScrollBar()->setValue(scrolled);
        self->reveal_active();
    });
}

// Only watches: the event is passed on to the base class, so the scroll area still handles its own
// resize.
bool Sidebar::eventFilter(QObject* watched, QEvent* event) {
    if (scroll_ && watched == scroll_ && event->type() == QEvent::Resize) {
        fit_entries();
        reveal_active();
    }
    return QFrame::eventFilter(watched, event);
}

// Picks one pitch for all entries. With 450 px of room, 9 entries need 441 and keep the full 49;
// 10 would need 490, so they shrink to 45 (buttons of 41); 20 don't fit even at 40, so 11 are
// shown at 40 and the 10 px left over become the bottom gap.
void Sidebar::fit_entries() {
    const int n = static_cast<int>(menu_buttons_.size());
    if (n == 0 || !scroll_) return;
    constexpr int full = 45, least = 36, spacing = 4;
    const int room = scroll_->height();
    int pitch = full + spacing;
    int shown = n;
    if (n * pitch > room) {
        pitch = std::max(least + spacing, room / n);
        if (n * pitch > room) {
            // At least one entry counts as shown, so the division below never has a zero divisor
            // when the room is under 40 px.
            shown = std::max(1, room / (least + spacing));
            // Shares the leftover pixels among the shown entries: with 430 px of room, 10 are
            // shown at 43 instead of 40.
            pitch = std::min(full + spacing, room / shown);
        }
    }
    entry_pitch_ = pitch;
    for (QPushButton* b : menu_buttons_) b->setFixedHeight(pitch - spacing);
    // The list shows exactly `shown` entries; what is left of the area stays empty below it, and
    // the last scroll position starts on a whole entry too.
    scroll_->set_bottom_gap(shown < n ? std::max(0, room - shown * pitch) : 0);
    // The layout puts no gap after the last entry. While scrolling, this margin adds it, so the
    // content measures exactly n pitches and the end of the range falls on an entry boundary.
    entries_layout_->setContentsMargins(6, 0, 7, shown < n ? spacing : 0);
    scroll_->verticalScrollBar()->setSingleStep(pitch);
    scroll_->verticalScrollBar()->setPageStep(std::max(pitch, shown * pitch));
}

// Moves the list as little as possible. With a pitch of 40 and 11 entries shown from the top,
// index 12 scrolls to (12 - 11 + 1) * 40 = 80, which makes it the last one in view. An entry
// already in view moves nothing, nor does an active label without a button.
void Sidebar::reveal_active() {
    QPushButton* b = menu_button(active_);
    if (!b || !scroll_) return;
    const int index = static_cast<int>(menu_buttons_.indexOf(b));
    // fit_entries records a pitch of 0 when the list has no height, so the divisor is held at 1 or
    // more.
    const int pitch = std::max(1, entry_pitch_);
    // The 4 is the gap under the last entry, which need not be in view: 486 px hold ten entries at
    // a pitch of 49, since 486 + 4 = 490.
    const int shown = std::max(1, (scroll_->viewport()->height() + 4) / pitch);
    QScrollBar* bar = scroll_->verticalScrollBar();
    const int first = bar->value() / pitch;
    if (index < first) bar->setValue(index * pitch);
    else if (index >= first + shown) bar->setValue((index - shown + 1) * pitch);
}

// Draws one button for the current width and state. Collapsed it keeps only its icon, and the
// tooltip is what still names it.
void Sidebar::style_entry(QPushButton* b, const MenuEntry& e, bool active) {
    b->setText(open_ ? "  " + e.label : QString());
    b->setToolTip(e.label);
    b->setFont(Theme::font(13, active));
    b->setIcon(app_.get_icon(e.icon, 20, active ? "#ffffff" : Theme::TEXT_MUTED));
    b->setProperty("compact", open_ ? "false" : "true");
    // setFixedWidth pins both the minimum and the maximum, so both have to be released when the
    // menu opens again.
    if (open_) {
        b->setMinimumWidth(0);
        b->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        b->setFixedWidth(45);
    }
    Theme::set_role(b, "btn", active ? "menu-active" : "menu");
}

// Despite the name it also redraws the header and the user block: everything outside the list that
// depends on open_.
void Sidebar::style_footer() {
    toggle_btn_->setIcon(app_.get_icon(open_ ? "chevron-left" : "chevron-right", 20, Theme::TEXT_SECONDARY));
    title_->setVisible(open_);
    // Collapsed, the toggle sits in the middle of the narrow column.
    if (open_) header_layout_->setContentsMargins(15, 0, 10, 0);
    else header_layout_->setContentsMargins(11, 0, 12, 0);
    user_block_->setVisible(open_);
    rate_panel_->setVisible(open_);
    lock_btn_->setIcon(app_.get_icon("lock", 18, Theme::PRIMARY));
    lock_btn_->setToolTip(QString("Bloquear (%1)").arg(TerminalLock::kShortcut));
    lock_btn_->setText(open_ ? "Bloquear" : QString());
    lock_btn_->setFixedWidth(open_ ? 200 : 45);
    Theme::set_role(lock_btn_, "compact", open_ ? "false" : "true");
    if (open_) {
        rate_btn_->setText("Actualizar Tasa");
        rate_btn_->setIcon(QIcon());
        rate_btn_->setFixedWidth(200);
        logout_btn_->setText("Cerrar Sesión");
        logout_btn_->setFixedWidth(200);
    } else {
        rate_btn_->setText(QString());
        rate_btn_->setIcon(app_.get_icon("refresh-cw", 20, Theme::PRIMARY));
        rate_btn_->setFixedWidth(45);
        logout_btn_->setText(QString());
        logout_btn_->setFixedWidth(45);
    }
    rate_btn_->setToolTip("Actualizar Tasa");
    logout_btn_->setIcon(app_.get_icon("log-out", 20, "white"));
    logout_btn_->setToolTip("Cerrar Sesión");
    for (QPushButton* b : {rate_btn_, logout_btn_}) Theme::set_role(b, "compact", open_ ? "false" : "true");
}

// Changes the width and redraws for it. The entry heights don't depend on open_, so fit_entries is
// not called.
void Sidebar::toggle_sidebar() {
    open_ = !open_;
    setFixedWidth(open_ ? expanded_width : collapsed_width);
    for (int i = 0; i < menu_buttons_.size() && i < static_cast<int>(entries_.size()); ++i)
        style_entry(menu_buttons_[i], entries_[i], entries_[i].label == active_);
    style_footer();
    // update_tasa skips the labels while collapsed, so opening has to write them from the stored
    // rates. They are passed back as they are, and a rate still at 0 stays 0.
    update_tasa(tasa_val_, usdt_val_, euro_val_);
}

void Sidebar::update_tasa(double bcv, std::optional<double> usdt, std::optional<double> euro) {
    tasa_val_ = bcv;
    if (usdt) usdt_val_ = *usdt;
    if (euro) euro_val_ = *euro;
    // The panel is hidden while collapsed. stale_ isn't worked out either, so tasa_marked_stale()
    // keeps the answer from the last time the panel was written.
    if (!open_) return;
    bcv_->setText(QString("BCV: %1 Bs/$").arg(tasa_val_, 0, 'f', 2));
    const TasaInfo& info = app_.tasa_info();
    stale_ = tasa_is_stale(info, clock().now(), TASA_STALE_MARK);
    const QString fecha = QString::fromStdString(tasa_fecha_corta(info));
    // The first case that holds wins: service unreachable, then no dated rate stored, then stale,
    // and only then the plain date with its source.
    QString line;
    if (app_.rate_service_unreachable())
        line = QString("Sin conexión al servicio de tasas · se usa %1 Bs/$").arg(tasa_val_, 0, 'f', 2);
    else if (!info.stored || fecha.isEmpty()) line = "Sin tasa del día";
    else if (stale_) line = QString("Del %1 · vencida").arg(fecha);
    else line = QString("Del %1 · %2").arg(fecha, info.fuente == TASA_FUENTE_MANUAL ? "manual" : "oficial");
    tasa_date_->setText(line);
    tasa_date_->setToolTip(QString::fromStdString(info.fuente + (info.fecha.empty() ? "" : " · " + info.fecha)));
    // The tone looks at the two conditions themselves, not at the line chosen above, so a missing
    // rate is red only if it also counts as stale.
    Theme::set_role(tasa_date_, "tone", stale_ || app_.rate_service_unreachable() ? "danger" : "secondary");
    if (auto p = app_.paralelo_val()) {
        paralelo_->setText(QString("Paralelo (referencia): %1 Bs/$").arg(*p, 0, 'f', 2));
        paralelo_->show();
    } else {
        paralelo_->hide();
    }
    // 0 stands for a rate not received yet and is shown as dashes.
    euro_->setText(euro_val_ > 0 ? QString("EURO: %1 Bs/€").arg(euro_val_, 0, 'f', 2) : QString("EURO: ---"));
    usdt_->setText(usdt_val_ > 0 ? QString("USDT: %1 Bs/$").arg(usdt_val_, 0, 'f', 2) : QString("USDT: ---"));
}

// Taken from entries_ and not from the buttons, whose text is padded when open and empty when
// collapsed.
QStringList Sidebar::menu_labels() const {
    QStringList l;
    for (const auto& e : entries_) l << e.label;
    return l;
}

// Returns null when no entry has that label, which reveal_active relies on.
QPushButton* Sidebar::menu_button(const QString& label) const {
    for (QPushButton* b : menu_buttons_)
        if (b->property("label").toString() == label) return b;
    return nullptr;
}

}  // namespace vendara::ui
