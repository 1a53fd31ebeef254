#pragma once
#include <QIcon>
#include <QList>

namespace vendara::ui {

// The program's icon, drawn from the SVG built into the program (packaging/vendara-pos.svg, the
// same drawing the desktop's menu entry uses) at the sizes title bars, task bars and the tray ask
// for. Never looks for a file at run time.
QIcon app_icon();
// The sizes app_icon() holds drawn.
const QList<int>& app_icon_sizes();

}  // namespace vendara::ui
