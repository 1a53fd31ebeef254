/*
 * Lets the user filter one product's movements by dates and type, read them in a sortable table
 * and export them in the order on screen. The dialog owns the movements in `moves_`, and
 * KardexModel only points at that vector and formats cells on demand. `reload()` turns the filter
 * widgets into a query, swaps the vector's contents while the model is detached, then rebuilds the
 * totals. Both export buttons go through `export_asking()`, which picks the path, and
 * `export_to()`, which maps table rows back to `moves_`. The permission to see costs is read once,
 * in the constructor, and governs both table and exports.
 */
#include "modules/inventory/kardex_dialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

#include "database_manager.h"
#include "documents/kardex_export.h"
#include "modules/inventory/stock_ui.h"
#include "records/permission.h"
#include "support/text.h"
#include "theme/theme.h"
#include "util/strings.h"
#include "widgets/dialogs.h"
#include "support/export_helper.h"

namespace vendara::ui {

// The movements as rows, their text made only for the cells on screen: a product with a long
// history opens as fast as its movements are read.
class KardexModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    // Must stay in step with the position of "Costo" in the headings and with case 4 in `data()`,
    // since the dialog hides the column by this number.
    static constexpr int kCostColumn = 4;
    // Without it the cost cells are empty (and the table hides their column).
    void set_costs_visible(bool visible) { costs_ = visible; }
    // The model keeps the pointer and copies nothing, so the vector must outlive its use here and
    // must not change while attached. The reset makes views drop their old indexes and ask for the
    // row count again. Null is allowed and gives an empty table.
    void set_moves(const std::vector<StockMovement>* moves) {
        beginResetModel();
        moves_ = moves;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        // A valid parent means a view is asking for the children of a cell; a flat table has none,
        // so the answer must be 0.
        return parent.isValid() || !moves_ ? 0 : int(moves_->size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 8; }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        static const char* const names[] = {"Fecha", "Tipo", "Cantidad", "Stock", "Costo", "Referencia", "Usuario", "Motivo"};
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 8) return QString(names[section]);
        return {};
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // Guards against indexes from before a reset: with the model detached or the vector now
        // shorter, they give an empty value instead of reading past the end.
        if (!moves_ || !index.isValid() || index.row() >= int(moves_->size())) return {};
        // Columns 2 to 4 are quantity, stock and cost, aligned right so that their digits line up.
        if (role == Qt::TextAlignmentRole && index.column() >= 2 && index.column() <= 4)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole) return {};
        const StockMovement& m = (*moves_)[size_t(index.row())];
        switch (index.column()) {
            case 0: return qs(m.fecha);
            case 1: return qs(movement_type_label(m.tipo));
            case 2: return stock_signed_qty_text(m.cantidad);
            case 3: return stock_qty_text(m.stock_resultante);
            case 4: return costs_ ? money_text(m.costo_unitario) : QString();
            case 5: return qs(m.referencia);
            case 6: return qs(m.usuario);
            case 7: return qs(m.motivo);
        }
        return {};
    }

private:
    const std::vector<StockMovement>* moves_ = nullptr;
    bool costs_ = true;
};

// Defined here and not in the header because the header only forward-declares KardexModel, and
// turning its pointer into a base pointer needs the full class. Its row numbers are positions in
// `moves_`, whatever order the table is sorted in.
QAbstractItemModel* KardexDialog::model() const { return model_; }

KardexDialog::KardexDialog(QWidget* parent, DatabaseManager& db, int64_t producto_id, const QString& producto)
    : QDialog(parent), db_(db), producto_id_(producto_id), producto_(producto) {
    setWindowTitle("Kardex - " + producto);
    setModal(true);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(20, 20, 20, 20);
    v->setSpacing(12);
    v->addWidget(stock_heading("Kardex: " + producto, this));

    auto* filters = new QHBoxLayout;
    filters->setSpacing(8);
    auto label = [&](const QString& t) {
        auto* l = new QLabel(t, this);
        l->setFont(Theme::font(12, true));
        Theme::set_role(l, "tone", "secondary");
        return l;
    };
    from_ = new QDateEdit(QDate::currentDate().addMonths(-1), this);
    to_ = new QDateEdit(QDate::currentDate(), this);
    for (QDateEdit* d : {from_, to_}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat("dd/MM/yyyy");
        d->setFixedHeight(38);
        d->setMinimumWidth(140);
        d->setFont(Theme::font(12));
    }
    type_ = new QComboBox(this);
    type_->setFixedHeight(38);
    type_->setFont(Theme::font(12));
    // The empty data marks "no type filter"; `reload()` looks at the data and not at the text
    // shown.
    type_->addItem("Todos los tipos", QString());
    for (const auto& [k, label_text] : movement_types()) type_->addItem(qs(label_text), qs(k));
    auto* search = stock_button("Consultar", "search", "primary", this);
    filters->addWidget(label("Desde"));
    filters->addWidget(from_);
    filters->addWidget(label("Hasta"));
    filters->addWidget(to_);
    filters->addWidget(label("Tipo"));
    filters->addWidget(type_, 1);
    filters->addWidget(search);
    v->addLayout(filters);

    model_ = new KardexModel(this);
    // Costs are for whoever may see them, read from the store as the window opens.
    costs_visible_ = db_.may(perm::costos_ver);
    // Set before the table gets the model, because the setter sends no change signal to views.
    model_->set_costs_visible(costs_visible_);
    table_ = stock_table(nullptr, this);
    table_->setModel(model_);
    // Seven widths for eight columns: the last one, "Motivo", is not given a width here.
    const int widths[] = {150, 150, 85, 80, 90, 190, 120};
    for (int c = 0; c < 7; ++c) table_->setColumnWidth(c, widths[c]);
    table_->setColumnHidden(KardexModel::kCostColumn, !costs_visible_);
    make_sortable(table_);
    v->addWidget(table_, 1);

    auto* bottom = new QHBoxLayout;
    summary_ = new QLabel(this);
    summary_->setFont(Theme::font(12));
    Theme::set_role(summary_, "tone", "secondary");
    bottom->addWidget(summary_, 1);
    auto* csv = stock_button("Exportar CSV", "download", "outline", this);
    auto* xlsx = stock_button("Exportar Excel", "file-spreadsheet", "outline", this);
    bottom->addWidget(csv);
    bottom->addWidget(xlsx);
    v->addLayout(bottom);

    connect(search, &QPushButton::clicked, this, [this] { reload(); });
    connect(csv, &QPushButton::clicked, this, [this] { export_asking(false); });
    connect(xlsx, &QPushButton::clicked, this, [this] { export_asking(true); });
    Theme::center_window(this, 1100, 620);
    // Comes last because it reads the filter widgets and writes to the model and the summary
    // label, so they must exist by now.
    reload();
}

void KardexDialog::reload() {
    KardexQuery q;
    q.producto_id = producto_id_;
    // The query takes its dates as year-month-day text, unlike the day-first format shown in the
    // editors.
    q.desde = from_->date().toString("yyyy-MM-dd").toStdString();
    q.hasta = to_->date().toString("yyyy-MM-dd").toStdString();
    if (QString t = type_->currentData().toString(); !t.isEmpty()) q.tipo = t.toStdString();
    model_->set_moves(nullptr);  // the rows it shows are about to be replaced
    try {
        moves_ = db_.get_kardex(q);
    } catch (const std::exception& e) {
        // A failed read leaves the previous result in `moves_`; clearing it keeps rows of an
        // earlier filter from appearing under the new one.
        moves_.clear();
        dialogs().error(this, "Error", qs(e.what()));
    }
    double in = 0, out = 0;
    // The conditional picks which total to add to. Outgoing quantities are negative, so `out` ends
    // up negative: +10, -3 and -2 give in = 10 and out = -5. A quantity of zero lands in `out` and
    // changes nothing.
    for (const StockMovement& m : moves_) (m.cantidad > 0 ? in : out) += m.cantidad;
    model_->set_moves(&moves_);
    summary_->setText(QString("%1 movimientos · Entradas %2 · Salidas %3")
                          .arg(moves_.size())
                          .arg(stock_signed_qty_text(in), stock_qty_text(out)));
}

bool KardexDialog::export_to(const QString& path, bool xlsx) {
    // The movements in the order the table shows them (a click on a heading sorts them).
    std::vector<StockMovement> shown;
    // `r` counts rows as the table shows them, while `moves_` keeps the order it was read in. If
    // sorting brings the fifth movement to the top, row 0 maps to `moves_[4]`.
    for (int r = 0; r < table_->model()->rowCount(); ++r) shown.push_back(moves_[size_t(source_row(table_, r))]);
    try {
        if (xlsx) write_kardex_xlsx(producto_.toStdString(), shown, path.toStdString(), costs_visible_);
        else write_kardex_csv(producto_.toStdString(), shown, path.toStdString(), costs_visible_);
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", qs(e.what()));
        return false;
    }
    return true;
}

// False covers both a cancelled file choice and a failed write. The failure has already been
// reported by `export_to()`, so callers need not show another message, and success is announced
// only after the file is written.
bool KardexDialog::export_asking(bool xlsx) {
    const QString name = "Kardex_" + qs(safe_file_component(producto_.toStdString())) + (xlsx ? ".xlsx" : ".csv");
    auto path = ask_export_path(this, "Exportar kardex", name, xlsx ? "Libros de Excel (*.xlsx)" : "Archivos CSV (*.csv)");
    if (!path) return false;
    if (!export_to(*path, xlsx)) return false;
    announce_export(this, *path);
    return true;
}

}  // namespace vendara::ui
