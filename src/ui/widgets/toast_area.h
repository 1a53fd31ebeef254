#pragma once

class QWidget;

namespace vendara::ui {

// Where the toasts of a window go. By default the bottom-right corner of the whole window; a
// view can name one of its parts instead (the terminal names its product side, so a toast never
// covers the checkout button or the client row). Several toasts of one window lie one above the
// other, the newest at the bottom, never on top of each other: three at most, the oldest going
// first; those that do not fit wait hidden until an older one is gone.
void set_toast_area(QWidget* area);

// Lays out every toast of `window` (called when one comes, goes, or the window is resized).
void place_toasts(QWidget* window);

}  // namespace vendara::ui
