#pragma once
#include <QString>

class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace vendara::ui {

// Small builders the configuration tabs share, so their headings, buttons and entries look alike.
QLabel* config_label(const QString& text, int size, bool bold, const QString& tone, QWidget* parent);
// A button with an 18 px white icon in one of the theme's button kinds.
QPushButton* config_button(const QString& text, const QString& icon, const QString& kind, int font_size, int height,
                           QWidget* parent);
QLineEdit* config_entry(int width, QWidget* parent);
// Fills `tab` with a vertically scrolling area and returns the layout of its content, with
// `side` pixels at the left and right and `top` above and below. Its widget is the parent to use.
QVBoxLayout* scrolling_page(QWidget* tab, int side, int top);
// One setting as a card: its label on the left, and in `*row` the layout its control goes into
// (on the right, after a stretch).
QFrame* setting_line(const QString& label, QWidget* parent, QHBoxLayout** row);

}  // namespace vendara::ui
