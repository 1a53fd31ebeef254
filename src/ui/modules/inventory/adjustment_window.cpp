#include "modules/inventory/adjustment_window.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "database_manager.h"
#include "modules/inventory/stock_ui.h"
#include "support/text.h"
#include "theme/theme.h"
#include "widgets/amount_text.h"
#include "widgets/dialogs.h"

namespace vendara::ui {

namespace {
QLabel* field(const QString& t, QWidget* parent) {
    auto* l = new QLabel(t, parent);
    l->setFont(Theme::font(12, true));
    Theme::set_role(l, "tone", "secondary");
    return l;
}
}  // namespace

AdjustmentWindow::AdjustmentWindow(QWidget* parent, DatabaseManager& db, std::optional<int64_t> producto_id)
    : QDialog(parent), db_(db) {
    setWindowTitle("Ajuste de inventario");
    setModal(true);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(25, 20, 25, 20);
    v->setSpacing(8);
    v->addWidget(stock_heading("Ajuste de inventario", this));

    auto input = [&](QWidget* w) {
        w->setFixedHeight(Theme::INPUT_HEIGHT);
        w->setFont(Theme::font(13));
        return w;
    };
    v->addWidget(field("Producto (código o código de barras)", this));
    auto* find_row = new QHBoxLayout;
    code_ = new QLineEdit(this);
    input(code_);
    code_->setPlaceholderText("Escanee o escriba el código y presione Enter");
    auto* find_btn = stock_button("Buscar", "search", "outline", this);
    find_btn->setFixedHeight(Theme::INPUT_HEIGHT);
    find_row->addWidget(code_, 1);
    find_row->addWidget(find_btn);
    v->addLayout(find_row);
    product_label_ = new QLabel("Ningún producto elegido", this);
    product_label_->setFont(Theme::font(13, true));
    product_label_->setWordWrap(true);
    Theme::set_role(product_label_, "tone", "text");
    v->addWidget(product_label_);

    auto* grid = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(field("Movimiento", this));
    direction_ = new QComboBox(this);
    input(direction_);
    direction_->addItem("Salida (resta del stock)", -1);
    direction_->addItem("Entrada (suma al stock)", 1);
    left->addWidget(direction_);
    auto* right = new QVBoxLayout;
    right->addWidget(field("Cantidad", this));
    quantity_ = new QLineEdit(this);
    input(quantity_);
    right->addWidget(quantity_);
    grid->addLayout(left, 1);
    grid->addLayout(right, 1);
    v->addLayout(grid);
    v->addWidget(field("Motivo", this));
    reason_ = new QComboBox(this);
    input(reason_);
    for (const std::string& r : adjustment_reasons()) reason_->addItem(qs(r));
    v->addWidget(reason_);
    v->addWidget(field("Nota", this));
    note_ = new QLineEdit(this);
    input(note_);
    note_->setPlaceholderText("Opcional: qué pasó");
    v->addWidget(note_);
    v->addSpacing(10);
    apply_btn_ = stock_button("Aplicar ajuste", "check", "success", this);
    apply_btn_->setFixedHeight(45);
    v->addWidget(apply_btn_);

    connect(code_, &QLineEdit::returnPressed, this, [this] { find_product(code_->text()); });
    connect(find_btn, &QPushButton::clicked, this, [this] { find_product(code_->text()); });
    connect(apply_btn_, &QPushButton::clicked, this, [this] { apply(); });

    if (producto_id) {
        try {
            product_ = db_.get_product_by_id(*producto_id);
        } catch (const std::exception& e) {
            dialogs().error(this, "Error", qs(e.what()));
        }
        if (product_) code_->setText(qs(product_->codigo));
    }
    show_product();
    Theme::center_window(this, 520, 560);
}

void AdjustmentWindow::show_product() {
    if (!product_) {
        product_label_->setText("Ningún producto elegido");
        return;
    }
    product_label_->setText(QString("%1 · Stock actual: %2 %3")
                                .arg(qs(product_->nombre), stock_qty_text(product_->stock), qs(product_->unidad)));
}

bool AdjustmentWindow::find_product(const QString& code) {
    try {
        product_ = db_.get_product_by_code(code.trimmed().toStdString());
    } catch (const std::exception& e) {
        product_.reset();
        dialogs().error(this, "Error", qs(e.what()));
    }
    show_product();
    if (!product_) dialogs().warning(this, "Producto no encontrado", "No hay un producto con el código «" + code.trimmed() + "».");
    else quantity_->setFocus();
    return product_.has_value();
}

bool AdjustmentWindow::apply() {
    if (!product_) {
        dialogs().error(this, "Error", "Elija el producto que va a ajustar.");
        return false;
    }
    auto q = parse_amount_text(quantity_->text());
    if (!q || *q <= 0) {
        dialogs().error(this, "Error", "Escriba una cantidad mayor que cero.");
        return false;
    }
    const double signed_q = *q * direction_->currentData().toInt();
    Result r = db_.ajustar_stock({{product_->id, signed_q}}, reason_->currentText().toStdString(),
                                 note_->text().trimmed().toStdString());
    if (!r.ok) {
        dialogs().error(this, "Error", qs(r.message));
        return false;
    }
    emit applied();
    accept();
    dialogs().info(parentWidget() ? parentWidget() : this, "Éxito",
                   QString("Ajuste aplicado a «%1»: %2 (%3).")
                       .arg(qs(product_->nombre), stock_signed_qty_text(signed_q), reason_->currentText()));
    return true;
}

}  // namespace vendara::ui
