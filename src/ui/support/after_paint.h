#pragma once
#include <QWidget>
#include <functional>

namespace vendara::ui {

// Runs `work` on the GUI thread once `w` has painted its next frame, or after `fallback_ms`
// when it does not paint by then (it sits behind another page). A view that starts heavy reads
// on other threads this way lets its first frame be drawn before they start, instead of
// competing with them for it. Nothing runs when `w` goes first.
void after_next_paint(QWidget* w, std::function<void()> work, int fallback_ms = 150);

}  // namespace vendara::ui
