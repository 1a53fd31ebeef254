#pragma once
#include <QLabel>
#include <QString>

#include "support/text.h"

namespace vendara::ui {

// A label in the theme font at a pixel size, optionally with one of the sheet's tones
// ("primary", "secondary", "muted", "text", "success", "danger", "warning", "info", "white").
QLabel* make_label(const QString& text, int size, bool bold, const char* tone, QWidget* parent);
// A lucide icon at a size and colour, as a fixed-size label.
QLabel* make_icon_label(const QString& name, int size, const QString& color, QWidget* parent);
// Dollars in the program's money format ("$ 1,234.50"), or without the symbol.
QString money_text(double value, bool symbol = true);
// Lower case without accents, so that "perez" finds "Pérez".
QString folded(const QString& text);

}  // namespace vendara::ui
