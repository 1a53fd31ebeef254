#include "modules/bakery/product_picker_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>

#include "database_manager.h"
#include "models/rows_table_model.h"
#include "theme/theme.h"
#include "util/money.h"
#include "widgets/dialogs.h"
#include "support/text.h"

namespace vendara::ui {

namespace {
}  // namespace

QString ProductPickerDialog::product_text(const Row& row, Price price) {
    const bool venta = price == Price::Venta;
    double amount = row[venta ? "producto_precio_venta_1" : "producto_precio_compra"].as_double();
    return QString("%1 (%2) - %3: %4")
        .arg(qs(row["producto_nombre"].as_text()), qs(row["producto_tipo_unidad"].as_text()),
             venta ? "PV" : "Costo", qs(format_currency(amount)));
}

ProductPickerDialog::ProductPickerDialog(QWidget* parent, DatabaseManager& db, const QString& title,
                                         const QString& heading, const QString& placeholder, Price price,
                                         std::function<void(const Row&)> on_pick)
    : QDialog(parent), db_(db), price_(price), on_pick_(std::move(on_pick)) {
    setWindowTitle(title);
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(25, 20, 25, 20);
    v->setSpacing(10);
    auto* h = new QLabel(heading, this);
    h->setFont(Theme::font(20, true));
    h->setAlignment(Qt::AlignCenter);
    Theme::set_role(h, "tone", "primary");
    v->addWidget(h);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(placeholder);
    search_->setFont(Theme::font(13));
    search_->setFixedSize(450, Theme::INPUT_HEIGHT - 5);
    v->addWidget(search_, 0, Qt::AlignHCenter);
    auto* card = new QFrame(this);
    Theme::apply_card_style(card);
    auto* cv = new QVBoxLayout(card);
    cv->setContentsMargins(4, 4, 4, 4);
    model_ = new RowsTableModel(
        {{"Producto", "", 400, Qt::AlignLeft | Qt::AlignVCenter,
          [price](const Row& r) { return product_text(r, price); }}},
        this);
    list_ = new QListView(card);
    list_->setModel(model_);
    list_->setFont(Theme::font(12));
    list_->setUniformItemSizes(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setStyleSheet(QString("QListView { background: transparent; color: %1; }"
                                 " QListView::item { min-height: 35px; padding-left: 8px; border-radius: 6px; }"
                                 " QListView::item:hover { background: %2; }")
                             .arg(Theme::TEXT_PRIMARY, Theme::BG_ACCENT));
    cv->addWidget(list_);
    v->addWidget(card, 1);
    hint_ = new QLabel(this);
    hint_->setFont(Theme::font(10));
    hint_->setAlignment(Qt::AlignCenter);
    Theme::set_role(hint_, "tone", "muted");
    v->addWidget(hint_);

    connect(search_, &QLineEdit::textChanged, this, &ProductPickerDialog::refresh);
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) { pick(i.row()); });
    connect(list_, &QListView::activated, this, [this](const QModelIndex& i) { pick(i.row()); });
    refresh();
    search_->setFocus();
}

void ProductPickerDialog::refresh() {
    Rows rows;
    try {
        rows = db_.get_products(search_->text().trimmed().toStdString(), std::nullopt, LIMIT + 1);
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", qs(e.what()));
    }
    // One more than shown tells whether the search should be narrowed.
    const bool more = rows.size() > static_cast<size_t>(LIMIT);
    if (more) rows.resize(LIMIT);
    if (rows.empty()) hint_->setText("No se encontraron productos.");
    else if (more) hint_->setText(QString("Se muestran los primeros %1; escriba más para afinar la búsqueda.").arg(LIMIT));
    else hint_->clear();
    model_->set_rows(std::move(rows));
}

void ProductPickerDialog::pick(int row) {
    const Row* r = model_->row_at(row);
    if (!r || !on_pick_) return;
    Row copy = *r;
    on_pick_(copy);
}

}  // namespace vendara::ui
