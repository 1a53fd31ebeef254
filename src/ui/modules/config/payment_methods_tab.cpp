/*
 * Lists the payment methods in a table and lets the user add, edit or delete them. load_data() is
 * the one way rows reach the model: the constructor ends with it, delete_selected() calls it after
 * its deletes, and the dialog's changed signal triggers it after a write. Edit and delete both
 * work from the table's selection, which each reload clears. The delete button follows that
 * selection through update_delete_button().
 */
#include "modules/config/payment_methods_tab.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "database_manager.h"
#include "modules/config/config_widgets.h"
#include "modules/config/payment_method_dialog.h"
#include "modules/config/payment_method_model.h"
#include "theme/theme.h"
#include "widgets/dialogs.h"

namespace vendara::ui {

PaymentMethodsTab::PaymentMethodsTab(QWidget* parent, DatabaseManager& db) : QWidget(parent), db_(db) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* header = new QWidget(this);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(20, 20, 20, 20);
    h->setSpacing(10);
    h->addWidget(config_label("Canales de Pago Habilitados", 16, true, "secondary", header));
    h->addStretch(1);
    new_btn_ = config_button(" NUEVO MÉTODO", "plus", "success", 12, 40, header);
    delete_btn_ = config_button(" ELIMINAR SELECCIONADOS", "trash-2", "danger", 12, 40, header);
    h->addWidget(new_btn_);
    h->addWidget(delete_btn_);
    v->addWidget(header);

    auto* body = new QWidget(this);
    auto* bv = new QVBoxLayout(body);
    bv->setContentsMargins(20, 10, 20, 10);
    auto* card = new QFrame(body);
    Theme::apply_card_style(card);
    auto* cv = new QVBoxLayout(card);
    cv->setContentsMargins(1, 1, 1, 1);
    model_ = new PaymentMethodModel(this);
    table_ = new QTableView(card);
    // setModel creates the selection model, so it has to come before the connect to
    // selectionModel() below; setting another model later would leave that connection on the old
    // one.
    table_->setModel(model_);
    Theme::style_table(table_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setShowGrid(false);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table_->verticalHeader()->hide();
    for (int c = 0; c < PaymentMethodModel::ColumnCount; ++c)
        table_->setColumnWidth(c, PaymentMethodModel::column_width(c));
    // The name column takes the width the others leave, in place of the fixed width just given to
    // it.
    table_->horizontalHeader()->setSectionResizeMode(PaymentMethodModel::Metodo, QHeaderView::Stretch);
    cv->addWidget(table_);
    bv->addWidget(card);
    v->addWidget(body, 1);

    connect(new_btn_, &QPushButton::clicked, this, [this] { open_method_window(false); });
    connect(delete_btn_, &QPushButton::clicked, this, &PaymentMethodsTab::delete_selected);
    // The index is tested for validity only; the row to edit comes from the selection, which the
    // first click of the pair normally sets.
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid()) open_method_window(true);
    });
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PaymentMethodsTab::update_delete_button);
    load_data();
}

// If the read throws, rows stays empty, so after the error message the table is emptied and does
// not keep old rows.
void PaymentMethodsTab::load_data() {
    std::vector<MetodoPago> rows;
    try {
        rows = db_.get_metodos_pago(false);
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", QString::fromStdString(e.what()));
    }
    model_->set_rows(std::move(rows));
    // A model reset clears the selection without emitting selectionChanged, so the button has to
    // be updated by hand here.
    update_delete_button();
}

void PaymentMethodsTab::update_delete_button() {
    delete_btn_->setEnabled(table_->selectionModel() && table_->selectionModel()->hasSelection());
}

void PaymentMethodsTab::delete_selected() {
    QModelIndexList picked = table_->selectionModel()->selectedRows();
    if (picked.isEmpty()) return;
    // selectedRows() promises no order; sorting makes the deletes and the list of failures follow
    // the table from top to bottom.
    std::sort(picked.begin(), picked.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    // Records are copied, not pointed to: the question below runs an event loop, and a reload
    // during it would leave pointers into the model dangling.
    std::vector<MetodoPago> chosen;
    for (const auto& i : picked)
        if (const MetodoPago* m = model_->row_at(i.row())) chosen.push_back(*m);
    if (!dialogs().ask_yes_no(this, "Confirmar",
                              QString("¿Eliminar %1 método(s) de pago seleccionado(s)?").arg(chosen.size())))
        return;
    // One failure does not stop the rest: with three chosen and one refused, two are gone and the
    // message names the third with its reason.
    QStringList failures;
    for (const auto& m : chosen) {
        Result r = db_.delete_metodo_pago(m.metodo_pago_id);
        if (!r.ok) failures << QString::fromStdString(m.metodo_pago_nombre) + ": " + QString::fromStdString(r.message);
    }
    if (!failures.isEmpty()) dialogs().error(this, "Errores al eliminar", failures.join("\n"));
    else dialogs().info(this, "Éxito", "Métodos eliminados correctamente");
    // Reloads after failures too, since some of the methods may have been deleted.
    load_data();
}

// Returns null when `edit` finds no selected row. Otherwise the window is already open on return,
// and the pointer is good only until it closes, as it deletes itself.
PaymentMethodDialog* PaymentMethodsTab::open_method_window(bool edit) {
    std::optional<MetodoPago> method;
    if (edit) {
        QModelIndexList picked = table_->selectionModel()->selectedRows();
        if (picked.isEmpty()) return nullptr;
        std::sort(picked.begin(), picked.end(),
                  [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
        const MetodoPago* m = model_->row_at(picked.front().row());
        if (!m) return nullptr;
        // The dialog gets its own copy, so the reload its changed signal causes cannot pull the
        // record from under it.
        method = *m;
    }
    auto* w = new PaymentMethodDialog(this, db_, std::move(method));
    w->setAttribute(Qt::WA_DeleteOnClose);
    connect(w, &PaymentMethodDialog::changed, this, &PaymentMethodsTab::load_data);
    // open() returns at once, so the outcome arrives through the changed signal and not as a
    // result here.
    w->open();
    return w;
}

}  // namespace vendara::ui
