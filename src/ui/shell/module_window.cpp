/*
 * Gives one view a top-level window with a header strip above it. The constructor builds the
 * header and the layout, then set_view() adds the view below. The back button, Esc and the title
 * bar all end in closeEvent(), which emits closed() for the owner to act on.
 */
#include "shell/module_window.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QLabel>
#include <QVBoxLayout>

#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "widgets/session_timer.h"

namespace vendara::ui {

ModuleWindow::ModuleWindow(QWidget* main_window, const QString& title, const QString& tag, const QString& nombre,
                           std::optional<std::chrono::system_clock::time_point> login_time)
    : QWidget(main_window, Qt::Window), tag_(tag) {
    setWindowTitle(title);
    setAttribute(Qt::WA_StyledBackground);
    setProperty("window", "module");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* header = new QFrame(this);
    header->setFixedHeight(45);
    Theme::set_role(header, "card", "panel");
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(10, 0, 20, 0);
    // A visible way back besides the title bar's ✕.
    back_ = new QPushButton("Volver", header);
    back_->setIcon(icons().icon("chevron-left", 16, Theme::PRIMARY));
    back_->setFont(Theme::font(12, true));
    back_->setFixedHeight(32);
    back_->setCursor(Qt::PointingHandCursor);
    back_->setToolTip("Volver a la ventana principal (Esc)");
    // Tab can reach the button, but a click on it does not take the keyboard focus away from the
    // view.
    back_->setFocusPolicy(Qt::TabFocus);
    Theme::set_role(back_, "btn", "outline");
    connect(back_, &QPushButton::clicked, this, &QWidget::close);
    h->addWidget(back_);
    h->addSpacing(12);
    auto* person = new QLabel(header);
    person->setPixmap(icons().pixmap("user", 14, Theme::PRIMARY));
    h->addWidget(person);
    h->addSpacing(5);
    auto* who = new QLabel(QString("%1 | %2").arg(nombre, tag), header);
    who->setFont(Theme::font(12, true));
    Theme::set_role(who, "tone", "primary");
    h->addWidget(who);
    h->addStretch(1);
    h->addWidget(new SessionTimer(header, login_time));
    v->addWidget(header);
}

// Null is ignored. An earlier view is not removed, so call this once per window. The stretch of 1
// gives the view the height that the 45-pixel header leaves.
void ModuleWindow::set_view(QWidget* view) {
    if (!view) return;
    view->setParent(this);
    view_ = view;
    static_cast<QVBoxLayout*>(layout())->addWidget(view, 1);
}

void ModuleWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Closing hides the window without deleting it. The signal goes out while this handler is still
// running, so a directly connected slot must defer deletion, for example with deleteLater().
void ModuleWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    emit closed();
}

}  // namespace vendara::ui
