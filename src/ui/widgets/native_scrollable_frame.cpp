/*
 * A scroll area around one content widget, painted through style sheets and moved vertically by
 * whole wheel notches. The constructor works out which theme surface the background stands for;
 * one closure then paints it at once and again after theme changes. Wheel events that arrive here
 * become scroll bar steps.
 */
#include "widgets/native_scrollable_frame.h"

#include <QScrollBar>
#include <QWheelEvent>

#include "theme/theme.h"

namespace vendara::ui {

NativeScrollableFrame::NativeScrollableFrame(QWidget* master, const QString& fg_color) : QScrollArea(master) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    const bool transparent = fg_color.isEmpty() || fg_color == "transparent";
    viewport()->setObjectName("nativeScrollViewport");
    inner_ = new QWidget;
    inner_->setObjectName("nativeScrollInner");
    // A colour given as one of the mode's surfaces follows the mode when it changes, like the
    // see-through frame (which shows the window's surface).
    enum class Surface { Window, Card, Accent, Fixed };
    // The match is made once, against the colours of the current mode. The surface is what gets
    // remembered, since the colour itself is out of date after a mode change.
    Surface surface = transparent                      ? Surface::Window
                      : fg_color == Theme::BG_PRIMARY   ? Surface::Window
                      : fg_color == Theme::BG_SECONDARY ? Surface::Card
                      : fg_color == Theme::BG_ACCENT    ? Surface::Accent
                                                        : Surface::Fixed;
    auto paint = [this, surface, transparent, fg_color] {
        const QString bg = surface == Surface::Window ? Theme::BG_PRIMARY
                           : surface == Surface::Card ? Theme::BG_SECONDARY
                           : surface == Surface::Accent ? Theme::BG_ACCENT
                                                        : fg_color;
        // Selecting by object name keeps the background from spreading to the widgets placed in
        // inner().
        viewport()->setStyleSheet(QString("QWidget#nativeScrollViewport { background-color: %1; }").arg(bg));
        inner_->setStyleSheet(QString("QWidget#nativeScrollInner { background: %1; }")
                                  .arg(transparent ? QString("transparent") : bg));
    };
    paint();
    if (surface != Surface::Fixed) connect(Theme::notifier(), &ThemeNotifier::changed, this, paint);
    setWidget(inner_);
}

// One notch up (120) gives -1, which lowers the bar's value; two notches down (-240) give 2.
int NativeScrollableFrame::wheel_units(int delta) { return -(delta / 120); }

void NativeScrollableFrame::wheelEvent(QWheelEvent* event) {
    int units = wheel_units(event->angleDelta().y());
    if (units != 0) {
        QScrollBar* bar = verticalScrollBar();
        bar->setValue(bar->value() + units * bar->singleStep());
    }
    // Accepted even when the bar is at its end, so the event does not go on to scroll a parent.
    event->accept();
}

}  // namespace vendara::ui
