#include "widgets/toast_area.h"

#include <QWidget>

#include "widgets/toast.h"

namespace vendara::ui {

namespace {

constexpr const char* kAreaProperty = "vendaraToastArea";
constexpr int kGap = 8;

// The rectangle, in the window's coordinates, the toasts sit in.
QRect area_of(QWidget* window) {
    const QString name = window->property(kAreaProperty).toString();
    if (!name.isEmpty())
        if (auto* area = window->findChild<QWidget*>(name); area && area->isVisibleTo(window))
            return QRect(area->mapTo(window, QPoint(0, 0)), area->size());
    return window->rect();
}

}  // namespace

void set_toast_area(QWidget* area) {
    if (!area) return;
    if (area->objectName().isEmpty()) area->setObjectName("toastArea");
    area->window()->setProperty(kAreaProperty, area->objectName());
}

void place_toasts(QWidget* window) {
    if (!window) return;
    const QRect area = area_of(window);
    const int right = area.left() + static_cast<int>(area.width() * 0.98);
    int bottom = area.top() + static_cast<int>(area.height() * 0.95);
    // Children keep the order they were made in: the newest is last and goes lowest.
    const QList<ToastNotification*> toasts = window->findChildren<ToastNotification*>(Qt::FindDirectChildrenOnly);
    for (auto it = toasts.rbegin(); it != toasts.rend(); ++it) {
        ToastNotification* t = *it;
        if (t->property("toastGone").toBool()) continue;
        t->adjustSize();
        const int top = bottom - t->height();
        if (top < area.top()) {
            t->hide();
            continue;
        }
        t->move(right - t->width(), top);
        t->show();
        t->raise();
        bottom = top - kGap;
    }
}

}  // namespace vendara::ui
