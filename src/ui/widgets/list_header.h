#pragma once
#include <QString>

class QAbstractItemModel;
class QLineEdit;
class QPushButton;
class QTableView;
class QWidget;

namespace vendara::ui {

// The pieces that list views (categories, users, inventory) share: the header's search entry
// and action buttons, and a multi-selection table in the table style.

// An entry 40 high in the input style.
QLineEdit* make_header_search(const QString& placeholder, int width, QWidget* parent);
// A button 40 high, 12 bold, of a button kind of the theme ("success", "danger", ...).
QPushButton* make_header_button(const QString& text, const char* kind, QWidget* parent);
// Whole rows, several at once, read-only, the vertical scroll bar always shown.
QTableView* make_list_table(QAbstractItemModel* model, QWidget* parent);
// The table inside a card, 20 from the sides and the bottom of the view, `inner` inside the card.
QWidget* make_table_card(QTableView* table, QWidget* parent, int inner);

}  // namespace vendara::ui
