/*
 * Describes the columns of three liquor lists and builds the table view that shows such a list.
 * Each column gives its heading, the row field it reads, a width, an alignment and an optional
 * formatter. A column's place in the list is also its index, which is what `stretch` in
 * make_rows_table refers to, so reordering columns means checking the callers.
 */
#include "modules/liquor/liquor_tables.h"

#include <QHeaderView>

#include "theme/theme.h"

namespace vendara::ui {

namespace {
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kCenter = Qt::AlignCenter;
auto quantity(const char* field) {
    // The field name is copied into a std::string, so the formatter owns it and stays valid after
    // this function returns.
    return [f = std::string(field)](const Row& r) { return stored_quantity_text(r[f]); };
}
}  // namespace

std::vector<RowsTableModel::Column> deposit_columns() {
    return {{"ID", "id", 60, kCenter, {}},
            {"CLIENTE", "cliente", 200, kLeft, {}},
            {"LICOR / BOTELLA", "producto", 260, kLeft, {}},
            {"TOTAL", "comprado", 80, kCenter, quantity("comprado")},
            {"ENTREGADO", "entregado", 125, kCenter, quantity("entregado")},
            {"DISPONIBLE", "disponible", 125, kCenter, quantity("disponible")},
            {"REGISTRO", "fecha", 150, kCenter, {}},
            {"FACTURA", "ticket", 165, kCenter, {}}};
}

std::vector<RowsTableModel::Column> pending_columns() {
    // The sale's code is read from "factura" here, while the other two lists read it from
    // "ticket".
    return {{"Cant", "cantidad", 60, kCenter, quantity("cantidad")},
            {"Licor / Servicio", "nombre", 200, kLeft, {}},
            {"Fecha", "fecha", 100, kCenter, {}},
            {"Ticket", "factura", 160, kCenter, {}}};
}

std::vector<RowsTableModel::Column> dispatch_columns() {
    return {{"FECHA", "fecha", 160, kCenter, {}},
            {"CLIENTE", "cliente", 200, kLeft, {}},
            {"LICOR / BOTELLA", "producto", 240, kLeft, {}},
            {"CANTIDAD", "cantidad", 100, kCenter, quantity("cantidad")},
            {"FACTURA", "ticket", 150, kCenter, {}}};
}

QTableView* make_rows_table(QWidget* parent, RowsTableModel* model, int stretch) {
    auto* t = new QTableView(parent);
    // The model goes in first: the widths and the resize mode below apply to header sections,
    // which exist only once the view has columns.
    t->setModel(model);
    Theme::style_table(t);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setWordWrap(false);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    t->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    model->apply_widths(t);
    t->horizontalHeader()->setMinimumSectionSize(40);
    // Comes after apply_widths, so this one column gives up its fixed width and fills what is
    // left. `stretch` must be a valid column index.
    t->horizontalHeader()->setSectionResizeMode(stretch, QHeaderView::Stretch);
    t->setFocusPolicy(Qt::NoFocus);
    return t;
}

}  // namespace vendara::ui
