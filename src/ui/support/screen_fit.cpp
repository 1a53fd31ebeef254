/*
 * Keeps top-level windows inside the free area of their screen. A filter installed on the
 * application sees widgets' Show events and passes plain windows and dialogs to the fitting step,
 * which picks a screen, shrinks an oversized window and then moves it. Installing needs the
 * application object; before that exists the call does nothing and can be repeated.
 */
#include "support/screen_fit.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace vendara::ui {

QScreen* screen_of(const QWidget* window) {
    if (!window) return QGuiApplication::primaryScreen();
    if (const QWidget* parent = window->parentWidget())
        if (!window->isVisible() && parent->window()->screen()) return parent->window()->screen();
    return window->screen() ? window->screen() : QGuiApplication::primaryScreen();
}

void fit_to_screen(QWidget* window) {
    if (!window || !window->isWindow()) return;
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    QScreen* s = screen_of(window);
    if (!s) return;
    const QRect area = s->availableGeometry();
    // The frame the window system adds around the client area; before the window is first shown
    // it is not known yet, and a title bar's height is kept free for it.
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    const int extra_w = std::max(0, frame.width() - inner.width());
    int extra_h = std::max(0, frame.height() - inner.height());
    if (extra_h == 0 && QGuiApplication::platformName() != QLatin1String("offscreen"))
        extra_h = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window) + 8;
    const QSize room(area.width() - extra_w, area.height() - extra_h);
    // The minimum size is applied last, so it wins when the screen has less room than the window
    // needs.
    if (inner.width() > room.width() || inner.height() > room.height())
        window->resize(window->size().boundedTo(room).expandedTo(window->minimumSize()));
    const QRect f = window->frameGeometry();
    QPoint to = f.topLeft();
    // QRect's right edge is left + width - 1. On an area spanning 0 to 1365, a frame at 700 that
    // is 800 wide ends at 1499, so it moves left by 134 to 566.
    const int right = f.left() + window->width() + extra_w - 1;
    const int bottom = f.top() + window->height() + extra_h - 1;
    if (right > area.right()) to.rx() -= right - area.right();
    if (bottom > area.bottom()) to.ry() -= bottom - area.bottom();
    // Left and top are clamped last, so a window still too large runs over on the right and below
    // and keeps its top left corner in view.
    to.rx() = std::max(to.x(), area.left());
    to.ry() = std::max(to.y(), area.top());
    if (to != f.topLeft()) window->move(to);
}

void ScreenFit::install() {
    static ScreenFit* installed = nullptr;
    if (installed || !qApp) return;
    installed = new ScreenFit(qApp);
    qApp->installEventFilter(installed);
}

bool ScreenFit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        const Qt::WindowType type = w->windowType();
        if (w->isWindow() && (type == Qt::Window || type == Qt::Dialog)) fit_to_screen(w);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vendara::ui
