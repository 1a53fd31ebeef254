/*
 * Stacks a window's toasts in one column that grows upward from near the bottom right of an area.
 * The area is remembered by object name in a property of the window, so when no visible widget of
 * that name is found the whole window is used. Each layout starts afresh: it numbers the new
 * toasts, then walks from newest to oldest.
 */
#include "widgets/toast_area.h"

#include <QVariant>
#include <QWidget>
#include <algorithm>

#include "widgets/toast.h"

namespace vendara::ui {

namespace {

constexpr const char* kAreaProperty = "vendaraToastArea";
constexpr int kGap = 8;
// More at once would hide what they sit on; the oldest go first.
constexpr int kMostShown = 3;

// The rectangle, in the window's coordinates, the toasts sit in.
QRect area_of(QWidget* window) {
    const QString name = window->property(kAreaProperty).toString();
    if (!name.isEmpty())
        if (auto* area = window->findChild<QWidget*>(name); area && area->isVisibleTo(window))
            return QRect(area->mapTo(window, QPoint(0, 0)), area->size());
    return window->rect();
}

}  // namespace

// Call this once the area is inside its final window: window() is resolved here, and the property
// stays on the widget it returns.
void set_toast_area(QWidget* area) {
    if (!area) return;
    if (area->objectName().isEmpty()) area->setObjectName("toastArea");
    area->window()->setProperty(kAreaProperty, area->objectName());
}

void place_toasts(QWidget* window) {
    if (!window) return;
    const QRect area = area_of(window);
    // An area of 1000 by 800 at the origin gives a right edge of 980 and a first bottom of 760.
    const int right = area.left() + static_cast<int>(area.width() * 0.98);
    int bottom = area.top() + static_cast<int>(area.height() * 0.95);
    // In the order they came (raising a widget reorders its parent's children): the newest goes lowest.
    static qulonglong next_seq = 0;
    QList<ToastNotification*> toasts = window->findChildren<ToastNotification*>(Qt::FindDirectChildrenOnly);
    for (ToastNotification* t : toasts)
        if (!t->property("toastSeq").isValid()) t->setProperty("toastSeq", ++next_seq);
    std::sort(toasts.begin(), toasts.end(), [](ToastNotification* a, ToastNotification* b) {
        return a->property("toastSeq").toULongLong() < b->property("toastSeq").toULongLong();
    });
    int shown = 0;
    for (auto it = toasts.rbegin(); it != toasts.rend(); ++it) {
        ToastNotification* t = *it;
        if (t->property("toastGone").toBool()) continue;
        if (shown == kMostShown) {
            // A retired toast remains a child of the window until the event loop deletes it; the
            // mark makes later layouts skip it.
            t->setProperty("toastGone", true);
            t->hide();
            t->deleteLater();
            continue;
        }
        t->adjustSize();
        const int top = bottom - t->height();
        // Too tall for the space left: hidden but not marked gone, so a later layout tries it
        // again.
        if (top < area.top()) {
            t->hide();
            continue;
        }
        ++shown;
        t->move(right - t->width(), top);
        t->show();
        bottom = top - kGap;
    }
}

}  // namespace vendara::ui
