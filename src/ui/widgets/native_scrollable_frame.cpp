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
    viewport()->setStyleSheet(QString("QWidget#nativeScrollViewport { background-color: %1; }")
                                  .arg(transparent ? Theme::BG_PRIMARY : fg_color));
    inner_ = new QWidget;
    inner_->setObjectName("nativeScrollInner");
    inner_->setStyleSheet(QString("QWidget#nativeScrollInner { background: %1; }")
                              .arg(transparent ? QString("transparent") : fg_color));
    setWidget(inner_);
}

int NativeScrollableFrame::wheel_units(int delta) { return -(delta / 120); }

void NativeScrollableFrame::wheelEvent(QWheelEvent* event) {
    int units = wheel_units(event->angleDelta().y());
    if (units != 0) {
        QScrollBar* bar = verticalScrollBar();
        bar->setValue(bar->value() + units * bar->singleStep());
    }
    event->accept();
}

}  // namespace vendara::ui
