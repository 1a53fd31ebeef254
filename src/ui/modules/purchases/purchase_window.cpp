/*
 * Builds a purchase in memory and stores it in one call to the database. Products enter through
 * add_by_text() and add_product(), and table edits through set_cell(); these and remove_line()
 * change lines_ and then call refresh(), which rebuilds the table and totals from it. The table is
 * therefore only a view, and save() reads lines_, not the cells. Costs are kept in the currency
 * chosen in the combo, and the rate field converts them for display.
 */
#include "modules/purchases/purchase_window.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

#include "database_manager.h"
#include "modules/inventory/stock_ui.h"
#include "modules/purchases/supplier_window.h"
#include "support/text.h"
#include "theme/theme.h"
#include "util/money.h"
#include "widgets/amount_text.h"
#include "widgets/dialogs.h"

namespace vendara::ui {

namespace {
// These are positions in the header list given to StockTableModel and in each row built by
// refresh(), so the three must keep the same order.
enum Col { Codigo, Producto, Cantidad, Costo, CostoUsd, Total };
// Limits the name search and with it the length of the menu to pick from.
constexpr int kMostMatches = 15;

QLabel* field(const QString& t, QWidget* parent) {
    auto* l = new QLabel(t, parent);
    l->setFont(Theme::font(12, true));
    Theme::set_role(l, "tone", "secondary");
    return l;
}
}  // namespace

PurchaseWindow::PurchaseWindow(QWidget* parent, DatabaseManager& db) : QDialog(parent), db_(db) {
    setWindowTitle("Nueva compra");
    setModal(true);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(20, 18, 20, 18);
    v->setSpacing(8);
    v->addWidget(stock_heading("Nueva compra", this));

    auto input = [&](QWidget* w) {
        w->setFixedHeight(40);
        w->setFont(Theme::font(12));
        return w;
    };
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    auto column = [&](const QString& label, QWidget* w, int stretch, QWidget* extra = nullptr) {
        auto* c = new QVBoxLayout;
        c->setSpacing(3);
        c->addWidget(field(label, this));
        auto* row = new QHBoxLayout;
        row->addWidget(w, 1);
        if (extra) row->addWidget(extra);
        c->addLayout(row);
        head->addLayout(c, stretch);
    };
    supplier_ = new QComboBox(this);
    input(supplier_);
    auto* new_supplier = stock_button("+", "", "primary", this);
    new_supplier->setFixedSize(40, 40);
    new_supplier->setToolTip("Nuevo proveedor");
    invoice_ = new QLineEdit(this);
    input(invoice_);
    invoice_->setPlaceholderText("N° de factura");
    invoice_date_ = new QDateEdit(QDate::currentDate(), this);
    input(invoice_date_);
    invoice_date_->setCalendarPopup(true);
    invoice_date_->setDisplayFormat("dd/MM/yyyy");
    currency_ = new QComboBox(this);
    input(currency_);
    currency_->addItem("Dólares ($)", "USD");
    currency_->addItem("Bolívares (Bs)", "VES");
    rate_ = new QLineEdit(this);
    input(rate_);
    double tasa = 0;
    try {
        tasa = db_.get_tasa_dolar();
    } catch (const std::exception&) {
    }
    // Only a starting value the operator can overwrite with the invoice's own rate. If the stored
    // rate can't be read the field stays empty, which rate() reports as 0.
    if (tasa > 0) rate_->setText(QString::number(tasa, 'f', 2));
    column("Proveedor", supplier_, 3, new_supplier);
    column("Factura", invoice_, 2);
    column("Fecha de factura", invoice_date_, 2);
    column("Moneda", currency_, 2);
    column("Tasa (Bs por $)", rate_, 2);
    v->addLayout(head);

    v->addWidget(field("Agregar producto (código, código de barras o nombre)", this));
    search_ = new QLineEdit(this);
    input(search_);
    search_->setFixedHeight(Theme::INPUT_HEIGHT);
    search_->setFont(Theme::font(13));
    search_->setPlaceholderText("Escanee el código de barras o escriba y presione Enter");
    v->addWidget(search_);

    model_ = new StockTableModel({"Código", "Producto", "Cantidad", "Costo unitario", "Costo en $", "Total"}, this);
    model_->set_numeric({Cantidad, Costo, CostoUsd, Total});
    // The model passes an edited cell's text to set_cell(), which validates it and updates lines_;
    // the other columns are derived or belong to the product.
    model_->set_editable({Cantidad, Costo}, [this](int row, int col, const QString& text) { return set_cell(row, col, text); });
    table_ = stock_table(model_, this);
    table_->setEditTriggers(QAbstractItemView::AllEditTriggers);
    table_->setColumnWidth(Codigo, 130);
    table_->setColumnWidth(Producto, 330);
    for (int c : {Cantidad, Costo, CostoUsd}) table_->setColumnWidth(c, 120);
    v->addWidget(table_, 1);

    auto* bottom = new QHBoxLayout;
    auto* remove = stock_button("Quitar línea", "trash-2", "danger", this);
    totals_ = new QLabel(this);
    totals_->setFont(Theme::font(15, true));
    Theme::set_role(totals_, "tone", "text");
    save_btn_ = stock_button("Registrar compra", "save", "success", this);
    save_btn_->setFixedHeight(45);
    bottom->addWidget(remove);
    bottom->addStretch(1);
    bottom->addWidget(totals_);
    bottom->addSpacing(15);
    bottom->addWidget(save_btn_);
    v->addLayout(bottom);

    // The text is cleared only when a line was added, so a failed search stays in the field to be
    // corrected, while a scanner can go straight on to the next code.
    connect(search_, &QLineEdit::returnPressed, this, [this] {
        if (add_by_text(search_->text())) search_->clear();
    });
    connect(new_supplier, &QPushButton::clicked, this, [this] {
        SupplierWindow w(this, db_);
        // The list is read again so that the new supplier appears in it, already selected.
        if (w.exec() == QDialog::Accepted) reload_suppliers(w.saved_id());
    });
    // These two are connected after the rate was filled in and the widgets were built, because
    // refresh() uses model_, totals_ and save_btn_, which have no value before that.
    connect(currency_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(rate_, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(remove, &QPushButton::clicked, this, [this] {
        auto idx = table_->currentIndex();
        if (idx.isValid()) remove_line(idx.row());
    });
    connect(save_btn_, &QPushButton::clicked, this, [this] { save(); });
    reload_suppliers();
    refresh();
    Theme::center_window(this, 1150, 680);
    search_->setFocus();
}

// Refills the list from the database. The first entry carries an invalid QVariant, which save()
// takes as no supplier. A select_id of 0, or one not in the list, leaves the selection as it is
// after filling.
void PurchaseWindow::reload_suppliers(int64_t select_id) {
    supplier_->clear();
    supplier_->addItem("(Sin proveedor)", QVariant());
    try {
        for (const Supplier& s : db_.get_proveedores())
            supplier_->addItem(qs(s.nombre) + (s.rif.empty() ? "" : " · " + qs(s.rif)), QVariant::fromValue<qlonglong>(s.id));
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", qs(e.what()));
    }
    if (select_id) {
        int i = supplier_->findData(QVariant::fromValue<qlonglong>(select_id));
        if (i >= 0) supplier_->setCurrentIndex(i);
    }
}

bool PurchaseWindow::in_bolivares() const { return currency_->currentData().toString() == "VES"; }

// Returns 0 for empty, unreadable or non-positive text. Callers must test for that before dividing
// by it.
double PurchaseWindow::rate() const {
    auto r = parse_amount_text(rate_->text());
    return r && *r > 0 ? *r : 0;
}

// An exact code wins over a name search, so a scanned code adds its product without a menu even if
// other products match the text. False covers blank text, no match, a dismissed menu and a
// database error.
bool PurchaseWindow::add_by_text(const QString& text_in) {
    const QString text = text_in.trimmed();
    if (text.isEmpty()) return false;
    try {
        if (auto p = db_.get_product_by_code(text.toStdString())) {
            add_product(*p);
            return true;
        }
        std::vector<Product> found = db_.get_products(text.toStdString(), std::nullopt, kMostMatches);
        if (found.empty()) {
            dialogs().warning(this, "Producto no encontrado", "Ningún producto tiene el código o el nombre «" + text + "».");
            return false;
        }
        if (found.size() == 1) {
            add_product(found.front());
            return true;
        }
        QMenu pick(this);
        for (const Product& p : found) {
            QAction* a = pick.addAction(qs(p.codigo) + " · " + qs(p.nombre));
            // exec() returns only the chosen action, so the id travels with it to find the product
            // again in the list.
            a->setData(QVariant::fromValue<qlonglong>(p.id));
        }
        // Blocks until a choice is made, with the menu placed just under the search field; null
        // means it was dismissed.
        QAction* chosen = pick.exec(search_->mapToGlobal(QPoint(0, search_->height())));
        if (!chosen) return false;
        for (const Product& p : found)
            if (p.id == chosen->data().toLongLong()) add_product(p);
        return true;
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", qs(e.what()));
        return false;
    }
}

// Keeps one line per product: scanning the same item twice gives a quantity of 2, not two lines.
// The existing line keeps its cost, perhaps already corrected by hand, unless a cost is passed in.
// For a new line in bolívares, a purchase price of 2.50 at a rate of 40 starts at 100.00.
void PurchaseWindow::add_product(const Product& p, double cantidad, std::optional<double> costo) {
    for (Line& l : lines_)
        if (l.product.id == p.id) {
            l.cantidad = round_to(l.cantidad + cantidad, 3);
            if (costo) l.costo = *costo;
            refresh();
            return;
        }
    // The cost it has now, in the purchase's currency, as a start the operator corrects.
    double start = costo ? *costo : (in_bolivares() && rate() > 0 ? round_to(p.precio_compra * rate(), 2) : p.precio_compra);
    lines_.push_back({p, cantidad, start});
    refresh();
}

// False means the edit was refused and lines_ is untouched. A quantity must be above 0 and is kept
// to three decimals; a cost is kept to two and may be 0, as for goods received free.
bool PurchaseWindow::set_cell(int row, int column, const QString& text) {
    if (row < 0 || row >= int(lines_.size())) return false;
    auto v = parse_amount_text(text);
    if (!v) return false;
    if (column == Cantidad) {
        if (*v <= 0) return false;
        lines_[size_t(row)].cantidad = round_to(*v, 3);
    } else if (column == Costo) {
        lines_[size_t(row)].costo = round_to(*v, 2);
    } else {
        return false;
    }
    refresh();
    return true;
}

void PurchaseWindow::remove_line(int row) {
    if (row < 0 || row >= int(lines_.size())) return;
    lines_.erase(lines_.begin() + row);
    refresh();
}

// Recomputes everything from lines_, so it must run after any change to the lines, the currency or
// the rate.
void PurchaseWindow::refresh() {
    const bool ves = in_bolivares();
    const double tasa = rate();
    std::vector<QStringList> rows;
    double total = 0;
    for (const Line& l : lines_) {
        // Each line is rounded before it is added, so the total matches the figures on screen: two
        // lines of 0.333 at 1.01 show 0.34 each and total 0.68, where the unrounded sum would give
        // 0.67.
        const double line_total = round_to(l.cantidad * l.costo, 2);
        total += line_total;
        // Unit cost in dollars: Bs 100 at a rate of 40 is 2.50. The 0 for a missing rate only
        // avoids the division; the cell then shows a dash.
        const double usd = ves ? (tasa > 0 ? l.costo / tasa : 0) : l.costo;
        const QString cost = ves ? "Bs " + qs(format_currency(l.costo, false)) : money_text(l.costo);
        const QString tot = ves ? "Bs " + qs(format_currency(line_total, false)) : money_text(line_total);
        rows.push_back({qs(l.product.codigo), qs(l.product.nombre), stock_qty_text(l.cantidad), cost,
                        tasa > 0 || !ves ? money_text(round_to(usd, 2)) : QString("—"), tot});
    }
    model_->set_rows(std::move(rows));
    total = round_to(total, 2);
    // The total is converted once as a whole, not by adding up the rounded dollar costs: Bs 1000
    // at 40 gives $ 25.00, and a $ 25.00 purchase gives Bs 1000. Without a rate the converted side
    // reads 0.
    const double usd = ves ? (tasa > 0 ? round_to(total / tasa, 2) : 0) : total;
    const double bs = ves ? total : round_to(total * tasa, 2);
    totals_->setText(QString("%1 líneas · Total: %2 · Bs %3")
                         .arg(lines_.size())
                         .arg(money_text(usd), qs(format_currency(bs, false))));
    save_btn_->setEnabled(!lines_.empty());
}

// On any refusal the window stays open with its lines intact, so the operator can correct them and
// try again.
bool PurchaseWindow::save() {
    // The button is disabled without lines, but save() is public and can be called without it.
    if (lines_.empty()) {
        dialogs().error(this, "Error", "Agregue al menos un producto.");
        return false;
    }
    PurchaseData p;
    QVariant sid = supplier_->currentData();
    if (sid.isValid()) p.proveedor_id = sid.toLongLong();
    p.factura = invoice_->text().trimmed().toStdString();
    p.fecha_factura = invoice_date_->date().toString("yyyy-MM-dd").toStdString();
    p.moneda = currency_->currentData().toString().toStdString();
    // A dollar purchase is stored with a rate of 1.0 whatever the rate field says; there the field
    // only feeds the Bs total on screen.
    p.tasa = in_bolivares() ? rate() : 1.0;
    if (in_bolivares() && p.tasa <= 0) {
        dialogs().error(this, "Error", "Indique la tasa de cambio de la factura (bolívares por dólar).");
        return false;
    }
    // Costs go unconverted, in the currency named by moneda, with tasa beside them.
    for (const Line& l : lines_) p.lineas.push_back({l.product.id, l.product.nombre, l.cantidad, l.costo});
    auto r = db_.registrar_compra(p);
    if (!r.ok) {
        dialogs().error(this, "Error", qs(r.message));
        return false;
    }
    // Set before the signal so that a slot connected to saved() can already read saved_id().
    saved_id_ = r.value;
    emit saved();
    accept();
    // accept() has hidden this window by now, so the message belongs to the parent when there is
    // one.
    dialogs().info(parentWidget() ? parentWidget() : this, "Éxito", qs(r.message));
    return true;
}

}  // namespace vendara::ui
