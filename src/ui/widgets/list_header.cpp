/*
 * Builds the pieces list views share, each created under the given parent and styled through the
 * theme. The table comes first, from make_list_table(), and is then handed to make_table_card(),
 * which returns the outer widget with the card and the table nested inside it.
 */
#include "widgets/list_header.h"

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "theme/theme.h"

namespace vendara::ui {

QLineEdit* make_header_search(const QString& placeholder, int width, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setPlaceholderText(placeholder);
    e->setFixedSize(width, 40);
    e->setFont(Theme::font(13));
    return e;
}

QPushButton* make_header_button(const QString& text, const char* kind, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFont(Theme::font(12, true));
    b->setFixedHeight(40);
    b->setCursor(Qt::PointingHandCursor);
    Theme::set_role(b, "btn", kind);
    return b;
}

QTableView* make_list_table(QAbstractItemModel* model, QWidget* parent) {
    auto* t = new QTableView(parent);
    // The view does not take ownership of the model, which has to be kept alive elsewhere.
    t->setModel(model);
    Theme::style_table(t);
    t->setSelectionMode(QAbstractItemView::ExtendedSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return t;
}

QWidget* make_table_card(QTableView* table, QWidget* parent, int inner) {
    auto* body = new QWidget(parent);
    auto* bl = new QVBoxLayout(body);
    bl->setContentsMargins(20, 0, 20, 20);
    auto* card = new QFrame(body);
    Theme::apply_card_style(card);
    auto* cl = new QVBoxLayout(card);
    cl->setContentsMargins(inner, inner, inner, inner);
    // Adding the table to this layout makes the card its parent, whatever parent it was created
    // with.
    cl->addWidget(table);
    bl->addWidget(card);
    return body;
}

}  // namespace vendara::ui
