#pragma once
#include <QString>
#include <string>

namespace vendara::ui {

// UTF-8 text from the core as a QString.
inline QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace vendara::ui
