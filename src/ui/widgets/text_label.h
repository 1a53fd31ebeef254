#pragma once
#include <QLabel>
#include <QString>

namespace vendara::ui {

// A label in the theme font at a pixel size, in one of the sheet's tones ("primary",
// "secondary", "muted", "text", "success", "danger", "warning", "info", "white").
QLabel* make_text_label(QWidget* parent, const QString& text, int size, bool bold, const QString& tone = "text",
                        Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter, bool wrap = false);

}  // namespace vendara::ui
