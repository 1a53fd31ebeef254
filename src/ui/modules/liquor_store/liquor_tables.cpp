/*
 * Defines the columns of the liquor store's lists and the table view that shows them. A column
 * joins a heading, a function that turns a record into cell text, a width and an alignment. The
 * table models are built from these lists, and make_rows_table has the model apply its widths
 * before one column is set to stretch.
 */
#include "modules/liquor_store/liquor_tables.h"

#include <QHeaderView>

#include "support/text.h"
#include "theme/theme.h"
#include "util/pynum.h"

namespace vendara::ui {

namespace {
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kCenter = Qt::AlignCenter;
}  // namespace

QString quantity_text(double cantidad) { return qs(pynum(cantidad)); }

// LiquorStoreModule relies on this order and wording: it stretches columns 1 and 2 by number and
// names three headings for its export.
std::vector<DepositTableModel::Column> deposit_columns() {
    using D = LiquorDeposit;
    // The figures keep the width of their headings; the client and the liquor share the rest.
    return {{"ID", [](const D& d) { return QString::number(d.id); }, 50, kCenter},
            {"CLIENTE", [](const D& d) { return qs(d.cliente); }, 200, kLeft},
            {"LICOR / BOTELLA", [](const D& d) { return qs(d.producto); }, 260, kLeft},
            {"TOTAL", [](const D& d) { return quantity_text(d.comprado); }, 70, kCenter},
            {"ENTREGADO", [](const D& d) { return quantity_text(d.entregado); }, 110, kCenter},
            {"DISPONIBLE", [](const D& d) { return quantity_text(d.disponible); }, 115, kCenter},
            {"REGISTRO", [](const D& d) { return qs(d.fecha); }, 150, kCenter},
            {"FACTURA", [](const D& d) { return qs(d.ticket.value_or("")); }, 150, kCenter}};
}

std::vector<PendingTableModel::Column> pending_columns() {
    using P = LiquorPendingItem;
    return {{"Cant", [](const P& p) { return quantity_text(p.cantidad); }, 60, kCenter},
            {"Licor / Servicio", [](const P& p) { return qs(p.nombre); }, 200, kLeft},
            {"Fecha", [](const P& p) { return qs(p.fecha); }, 100, kCenter},
            {"Ticket", [](const P& p) { return qs(p.factura); }, 160, kCenter}};
}

// The ticket is optional, and a hand-over without one shows an empty cell.
std::vector<DispatchTableModel::Column> dispatch_columns() {
    using H = LiquorDispatch;
    return {{"FECHA", [](const H& h) { return qs(h.fecha); }, 160, kCenter},
            {"CLIENTE", [](const H& h) { return qs(h.cliente); }, 200, kLeft},
            {"LICOR / BOTELLA", [](const H& h) { return qs(h.producto); }, 240, kLeft},
            {"CANTIDAD", [](const H& h) { return quantity_text(h.cantidad); }, 100, kCenter},
            {"FACTURA", [](const H& h) { return qs(h.ticket.value_or("")); }, 150, kCenter}};
}

// The parent owns the view, but setModel does not take over the model, so the caller must keep
// that alive.
QTableView* make_rows_table(QWidget* parent, RecordTableBase* model, int stretch) {
    auto* t = new QTableView(parent);
    t->setModel(model);
    Theme::style_table(t);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setWordWrap(false);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    t->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Must follow setModel, since the header has no sections before it. The stretch mode set below
    // then overrides the width of that one column, counted from 0.
    model->apply_widths(t);
    t->horizontalHeader()->setMinimumSectionSize(40);
    t->horizontalHeader()->setSectionResizeMode(stretch, QHeaderView::Stretch);
    // Clicks and Tab leave the keyboard focus where it was, for instance in a search field.
    t->setFocusPolicy(Qt::NoFocus);
    return t;
}

}  // namespace vendara::ui
