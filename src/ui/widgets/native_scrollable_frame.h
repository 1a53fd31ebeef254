#pragma once
#include <QScrollArea>
#include <QString>

namespace vendara::ui {

// A vertically scrolling area with the platform's own scroll bar. Callers put their content
// into inner(), which always takes the area's width.
class NativeScrollableFrame : public QScrollArea {
    Q_OBJECT
public:
    // `fg_color`: background of the area and of inner(); empty or "transparent" keeps BG_PRIMARY
    // behind a transparent inner().
    explicit NativeScrollableFrame(QWidget* master, const QString& fg_color = QString());
    QWidget* inner() const { return inner_; }
    // Scroll units for one wheel movement: -(delta / 120), truncated toward zero.
    static int wheel_units(int delta);
    // Leaves `pixels` of the area's bottom empty, below the scrolled content.
    void set_bottom_gap(int pixels) { setViewportMargins(0, 0, 0, pixels); }

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    QWidget* inner_;
};

}  // namespace vendara::ui
