#pragma once
#include <QObject>

class QScreen;
class QWidget;

namespace vendara::ui {

// The screen a window opens on: the one it is on, else the one under its parent, else the first.
QScreen* screen_of(const QWidget* window);

// Shrinks a top-level window to the free area of its screen (never below what its layout needs)
// and moves it so that its frame lies inside that area. A window already inside is left alone.
void fit_to_screen(QWidget* window);

// Watches every window the program shows and fits it to its screen as it appears: a dialog sized
// for a large monitor still opens whole on a 1366×768 till.
class ScreenFit : public QObject {
public:
    using QObject::QObject;
    // Once per program; later calls do nothing.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace vendara::ui
