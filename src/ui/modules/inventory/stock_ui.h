#pragma once
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QTableView>

#include "modules/inventory/stock_table_model.h"

namespace vendara::ui {

// The common pieces of the stock windows: a heading, a button of the theme and a read-only table.
QLabel* stock_heading(const QString& text, QWidget* parent);
QPushButton* stock_button(const QString& text, const QString& icon, const char* kind, QWidget* parent);
QTableView* stock_table(StockTableModel* model, QWidget* parent);
// A quantity as stored ("12.5", "3"), a signed one with its sign ("+2", "-1.5").
QString stock_qty_text(double q);
QString stock_signed_qty_text(double q);
QString money_text(double usd);

}  // namespace vendara::ui
