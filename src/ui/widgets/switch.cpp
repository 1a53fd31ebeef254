/*
 * Draws a checkable button as a switch with its text beside it. QAbstractButton keeps the checked
 * state and handles the clicks, while the code here measures and paints from that state.
 * sizeHint() and paintEvent() share the track constants, so the width asked for matches what is
 * drawn.
 */
#include "widgets/switch.h"

#include <QPainter>
#include <QPainterPath>

#include "theme/theme.h"

namespace vendara::ui {

namespace {
constexpr int kTrackW = 40, kTrackH = 20, kGap = 10;
}

Switch::Switch(const QString& text, QWidget* parent) : QAbstractButton(parent), progress_(Theme::SUCCESS) {
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFont(Theme::font(12, true));
}

QSize Switch::sizeHint() const {
    QFontMetrics fm(font());
    return {kTrackW + kGap + fm.horizontalAdvance(text()) + 4, qMax(kTrackH, fm.height()) + 4};
}

void Switch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF track(1, (height() - kTrackH) / 2.0, kTrackW, kTrackH);
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? progress_ : QColor(Theme::BORDER_STRONG));
    p.drawRoundedRect(track, kTrackH / 2.0, kTrackH / 2.0);
    // The knob is 14 wide with a margin of 3 in the track: x is 4 when off and 24 when on.
    const qreal d = kTrackH - 6;
    qreal x = isChecked() ? track.right() - 3 - d : track.left() + 3;
    p.setBrush(QColor("#ffffff"));
    p.drawEllipse(QRectF(x, track.top() + 3, d, d));
    p.setPen(QColor(Theme::TEXT_PRIMARY));
    p.setFont(font());
    p.drawText(QRectF(kTrackW + kGap, 0, width() - kTrackW - kGap, height()), Qt::AlignVCenter | Qt::AlignLeft,
               text());
}

}  // namespace vendara::ui
