/*
 * Runs a stock count in one dialog: a scope chosen in the combo decides which products load,
 * counts arrive by typing or from a text file, and applying sends them to the database. products_
 * and counted_ are parallel vectors sharing one index, which is also the row given to the table
 * model. Changes to the counts end in refresh_differences, which rebuilds the rows, the summary
 * and the state of the apply button from those two vectors. Nothing is written to the database
 * before apply.
 */
#include "modules/inventory/count_window.h"

#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>
#include <map>

#include "database_manager.h"
#include "modules/inventory/stock_ui.h"
#include "records/permission.h"
#include "support/text.h"
#include "theme/theme.h"
#include "util/money.h"
#include "widgets/amount_text.h"
#include "widgets/dialogs.h"

namespace vendara::ui {

namespace {
// The values serve as column numbers in the table and as indexes into the row built by
// refresh_differences, so their order must match the header labels given to the model.
enum Col { Codigo, Producto, Sistema, Contado, Diferencia, Valor };
}

CountWindow::CountWindow(QWidget* parent, DatabaseManager& db, std::vector<int64_t> picked)
    : QDialog(parent), db_(db), picked_(std::move(picked)) {
    setWindowTitle("Toma de inventario");
    setModal(true);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(20, 20, 20, 20);
    v->setSpacing(12);
    v->addWidget(stock_heading("Toma de inventario", this));

    auto* top = new QHBoxLayout;
    auto* label = new QLabel("Contar:", this);
    label->setFont(Theme::font(12, true));
    Theme::set_role(label, "tone", "secondary");
    scope_ = new QComboBox(this);
    scope_->setFixedHeight(38);
    scope_->setFont(Theme::font(12));
    // The picked products carry an invalid QVariant where a category carries its id; load_products
    // tells the two scopes apart by that. Added first, this entry is the initial selection
    // whenever products were picked.
    if (!picked_.empty()) scope_->addItem(QString("Productos elegidos (%1)").arg(picked_.size()), QVariant());
    try {
        for (const Category& c : db_.get_categories()) scope_->addItem("Categoría: " + qs(c.nombre), QVariant::fromValue<qlonglong>(c.id));
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", qs(e.what()));
    }
    auto* load = stock_button("Cargar productos", "refresh-cw", "primary", this);
    auto* import = stock_button("Importar conteo (CSV)", "upload", "outline", this);
    top->addWidget(label);
    top->addWidget(scope_, 1);
    top->addWidget(load);
    top->addWidget(import);
    v->addLayout(top);

    model_ = new StockTableModel({"Código", "Producto", "Sistema", "Contado", "Diferencia", "Valor"}, this);
    model_->set_numeric({Sistema, Contado, Diferencia, Valor});
    // Only the counted column takes typing. The edited row number is used directly as an index
    // into products_ and counted_.
    model_->set_editable({Contado}, [this](int row, int, const QString& text) { return set_counted(row, text); });
    table_ = stock_table(model_, this);
    table_->setEditTriggers(QAbstractItemView::AllEditTriggers);
    table_->setColumnWidth(Codigo, 130);
    table_->setColumnWidth(Producto, 320);
    for (int c : {Sistema, Contado, Diferencia}) table_->setColumnWidth(c, 110);
    // The value of a difference is its cost: only for whoever may see costs.
    costs_visible_ = db_.may(perm::costos_ver);
    table_->setColumnHidden(Valor, !costs_visible_);
    v->addWidget(table_, 1);

    auto* bottom = new QHBoxLayout;
    summary_ = new QLabel(this);
    summary_->setFont(Theme::font(13, true));
    Theme::set_role(summary_, "tone", "text");
    bottom->addWidget(summary_, 1);
    apply_btn_ = stock_button("Aplicar toma de inventario", "check", "success", this);
    bottom->addWidget(apply_btn_);
    v->addLayout(bottom);

    connect(load, &QPushButton::clicked, this, [this] { load_products(); });
    connect(import, &QPushButton::clicked, this, [this] {
        if (auto path = dialogs().pick_file(this, "Importar conteo", "Archivos CSV (*.csv *.txt)")) import_counts(*path);
    });
    connect(apply_btn_, &QPushButton::clicked, this, [this] { apply(); });
    Theme::center_window(this, 1000, 640);
    // Has to come last: it reads scope_ and, through refresh_differences, writes to model_,
    // summary_ and apply_btn_.
    load_products();
}

void CountWindow::load_products() {
    products_.clear();
    try {
        QVariant cid = scope_->currentData();
        if (cid.isValid()) {
            products_ = db_.get_products("", cid.toLongLong());
        } else {
            // An id for which the database returns no product is skipped, so the list can be
            // shorter than the number shown in the combo.
            for (int64_t id : picked_)
                if (auto p = db_.get_product_by_id(id)) products_.push_back(*p);
        }
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", qs(e.what()));
    }
    // Sizes counted_ to the new list even after a failed read, which keeps the indexes aligned.
    // Every count entered before the load is dropped.
    counted_.assign(products_.size(), std::nullopt);
    refresh_differences();
}

bool CountWindow::set_counted(int row, const QString& text) {
    if (row < 0 || row >= int(products_.size())) return false;
    // Blank text takes the count away, which differs from typing 0: a zero is a count and would be
    // applied, while an empty slot leaves the product out.
    if (text.trimmed().isEmpty()) {
        counted_[size_t(row)].reset();
    } else {
        auto q = parse_amount_text(text);
        if (!q) return false;
        counted_[size_t(row)] = round_to(*q, 3);
    }
    refresh_differences();
    return true;
}

void CountWindow::refresh_differences() {
    std::vector<QStringList> rows;
    int differences = 0, counted = 0;
    double value = 0;
    for (size_t i = 0; i < products_.size(); ++i) {
        const Product& p = products_[i];
        QStringList r{qs(p.codigo), qs(p.nombre), stock_qty_text(p.stock), "", "", ""};
        if (counted_[i]) {
            ++counted;
            // Rounding removes binary residue so that the test against zero holds. With 0.3
            // counted and 0.1 in stock the raw subtraction gives 0.19999999999999998, and d
            // becomes 0.2.
            const double d = round_to(*counted_[i] - p.stock, 3);
            r[Contado] = stock_qty_text(*counted_[i]);
            r[Diferencia] = d == 0 ? "0" : stock_signed_qty_text(d);
            if (costs_visible_) r[Valor] = money_text(round_to(d * p.precio_compra, 2));
            if (d != 0) {
                ++differences;
                // Each product's value is rounded before it is added, so the total agrees with the
                // figures in the column. A difference of -2 at a cost of 12.50 adds -25.00.
                value += round_to(d * p.precio_compra, 2);
            }
        }
        rows.push_back(r);
    }
    model_->set_rows(std::move(rows));
    QString summary = QString("%1 productos · %2 contados · %3 con diferencia").arg(products_.size()).arg(counted).arg(differences);
    if (costs_visible_) summary += " · Valor de las diferencias: " + money_text(round_to(value, 2));
    summary_->setText(summary);
    // One count is enough, even when it equals the system's stock.
    apply_btn_->setEnabled(counted > 0);
}

bool CountWindow::import_counts(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        dialogs().error(this, "Error", "No se pudo abrir el archivo:\n" + f.errorString());
        return false;
    }
    std::map<QString, size_t> row_of;
    for (size_t i = 0; i < products_.size(); ++i) row_of[qs(products_[i].codigo)] = i;
    QStringList unknown, bad;
    int read = 0;
    // The byte order mark would otherwise stick to the first code and stop it from matching.
    // Carriage returns of Windows line ends go with the trim below.
    const QStringList lines = QString::fromUtf8(f.readAll()).remove(QChar(0xFEFF)).split('\n');
    for (int n = 0; n < lines.size(); ++n) {
        QString line = lines[n].trimmed();
        if (line.isEmpty()) continue;
        // The semicolon takes precedence, so a comma inside the quantity survives: "A1;2,5" splits
        // into "A1" and "2,5".
        QStringList cells = line.split(line.contains(';') ? ';' : ',');
        if (cells.size() < 2) {
            bad << QString::number(n + 1);
            continue;
        }
        const QString code = cells[0].trimmed().remove('"');
        auto q = parse_amount_text(cells[1].trimmed().remove('"'));
        if (!q) {
            if (n > 0) bad << QString::number(n + 1);  // the first line may be a heading
            continue;
        }
        auto it = row_of.find(code);
        if (it == row_of.end()) {
            unknown << code;
            continue;
        }
        // Assigns rather than adds: a code repeated in the file keeps its last quantity. Products
        // the file does not name keep the count they had.
        counted_[it->second] = round_to(*q, 3);
        ++read;
    }
    refresh_differences();
    QString message = QString("Se leyeron %1 cantidades contadas.").arg(read);
    if (!unknown.isEmpty()) message += "\nCódigos que no están en la lista: " + unknown.mid(0, 20).join(", ");
    if (!bad.isEmpty()) message += "\nFilas que no se entendieron: " + bad.mid(0, 20).join(", ");
    if (unknown.isEmpty() && bad.isEmpty()) dialogs().info(this, "Conteo importado", message);
    else dialogs().warning(this, "Conteo importado", message);
    return read > 0;
}

bool CountWindow::apply() {
    std::vector<StockAdjustmentLine> lines;
    // Each line carries the counted quantity itself, not the difference shown in the table.
    for (size_t i = 0; i < products_.size(); ++i)
        if (counted_[i]) lines.push_back({products_[i].id, *counted_[i]});
    if (lines.empty()) {
        dialogs().error(this, "Error", "No hay cantidades contadas.");
        return false;
    }
    if (!dialogs().ask_yes_no(this, "Toma de inventario",
                              QString("Se ajustará el stock de los productos contados a lo que se contó (%1).\n%2\n¿Aplicar?")
                                  .arg(lines.size())
                                  .arg(summary_->text())))
        return false;
    Result r = db_.aplicar_toma_inventario(lines);
    if (!r.ok) {
        // The dialog stays open with its counts, so the user can try again.
        dialogs().error(this, "Error", qs(r.message));
        return false;
    }
    emit applied();
    accept();
    // accept() has hidden this dialog by now, so the message belongs to the parent when there is
    // one.
    dialogs().info(parentWidget() ? parentWidget() : this, "Éxito", qs(r.message));
    return true;
}

}  // namespace vendara::ui
