#pragma once
#include <QWidget>

#include "db/value.h"

namespace vendara::ui {

// The dashboard's two charts in the theme's current colours, 500 × 300 px; each answers a
// "Sin datos" label in grey instead when it has nothing to draw.
// The seven-day series (dia, total), oldest first: a line with circle markers over a filled area.
QWidget* make_trend_chart(const Rows& series, QWidget* parent);
// The sale-type distribution (venta_tipo, cantidad): a pie with each wedge's percentage.
QWidget* make_distribution_chart(const Rows& distribution, QWidget* parent);
// A wedge's label: the sale type and its share with one decimal ("Contado 75.0%").
QString wedge_label(const QString& tipo, double share);

}  // namespace vendara::ui
