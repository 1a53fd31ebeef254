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
#include "support/text.h"
#include "theme/theme.h"
#include "util/strings.h"
#include "widgets/dialogs.h"

namespace vendara::ui {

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

    model_ = new StockTableModel({"Fecha", "Tipo", "Cantidad", "Stock", "Costo", "Referencia", "Usuario", "Motivo"}, this);
    model_->set_numeric({2, 3, 4});
    table_ = stock_table(model_, this);
    const int widths[] = {160, 160, 95, 95, 100, 200, 140};
    for (int c = 0; c < 7; ++c) table_->setColumnWidth(c, widths[c]);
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
    reload();
}

void KardexDialog::reload() {
    KardexQuery q;
    q.producto_id = producto_id_;
    q.desde = from_->date().toString("yyyy-MM-dd").toStdString();
    q.hasta = to_->date().toString("yyyy-MM-dd").toStdString();
    if (QString t = type_->currentData().toString(); !t.isEmpty()) q.tipo = t.toStdString();
    try {
        moves_ = db_.get_kardex(q);
    } catch (const std::exception& e) {
        moves_.clear();
        dialogs().error(this, "Error", qs(e.what()));
    }
    std::vector<QStringList> rows;
    rows.reserve(moves_.size());
    double in = 0, out = 0;
    for (const StockMovement& m : moves_) {
        (m.cantidad > 0 ? in : out) += m.cantidad;
        rows.push_back({qs(m.fecha), qs(movement_type_label(m.tipo)), stock_signed_qty_text(m.cantidad),
                        stock_qty_text(m.stock_resultante), money_text(m.costo_unitario), qs(m.referencia),
                        qs(m.usuario), qs(m.motivo)});
    }
    model_->set_rows(std::move(rows));
    summary_->setText(QString("%1 movimientos · Entradas %2 · Salidas %3")
                          .arg(moves_.size())
                          .arg(stock_signed_qty_text(in), stock_qty_text(out)));
}

bool KardexDialog::export_to(const QString& path, bool xlsx) {
    try {
        if (xlsx) write_kardex_xlsx(producto_.toStdString(), moves_, path.toStdString());
        else write_kardex_csv(producto_.toStdString(), moves_, path.toStdString());
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", qs(e.what()));
        return false;
    }
    return true;
}

bool KardexDialog::export_asking(bool xlsx) {
    const QString name =
        QDir::home().filePath("Kardex_" + qs(safe_file_component(producto_.toStdString())) + (xlsx ? ".xlsx" : ".csv"));
    auto path = dialogs().pick_file(this, "Exportar kardex", xlsx ? "Libros de Excel (*.xlsx)" : "Archivos CSV (*.csv)",
                                    true, name);
    if (!path) return false;
    if (!export_to(*path, xlsx)) return false;
    dialogs().info(this, "Éxito", "Kardex exportado a:\n" + *path);
    return true;
}

}  // namespace vendara::ui
