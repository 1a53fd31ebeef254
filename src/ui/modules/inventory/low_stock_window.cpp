/*
 * Lists the products the database reports as low on stock and writes them out as a purchase list.
 * `reload()` fetches the business's default minimum and the products, then builds the table rows
 * and the summary sentence from them. The export works from the same `products_` vector, not from
 * the table, so it writes what the last `reload()` read. Whether costs appear is decided once in
 * the constructor, which keeps the headings, the rows and the exported file in agreement.
 */
#include "modules/inventory/low_stock_window.h"

#include <QDate>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include "database_manager.h"
#include "documents/kardex_export.h"
#include "modules/inventory/stock_ui.h"
#include "records/permission.h"
#include "support/text.h"
#include "theme/theme.h"
#include "widgets/dialogs.h"

namespace vendara::ui {

LowStockWindow::LowStockWindow(QWidget* parent, DatabaseManager& db) : QDialog(parent), db_(db) {
    setWindowTitle("Productos con bajo stock");
    // Closing the window destroys it, so it has to be created with `new`, and pointers to it are
    // no longer valid once it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(20, 20, 20, 20);
    v->setSpacing(12);
    v->addWidget(stock_heading("Productos con bajo stock", this));
    // The cost only for whoever may see costs, read from the store as the window opens.
    costs_visible_ = db_.may(perm::costos_ver);
    QStringList headers{"Código", "Producto", "Unidad", "Stock", "Stock mínimo"};
    if (costs_visible_) headers << "Costo";
    model_ = new StockTableModel(headers, this);
    // Column 5 is the cost and exists only when costs are visible; the other two are stock and
    // minimum.
    model_->set_numeric({3, 4, 5});
    table_ = stock_table(model_, this);
    const int widths[] = {110, 230, 95, 80, 140};
    for (int c = 0; c < 5; ++c) table_->setColumnWidth(c, widths[c]);
    v->addWidget(table_, 1);
    auto* bottom = new QHBoxLayout;
    summary_ = new QLabel(this);
    summary_->setFont(Theme::font(12));
    Theme::set_role(summary_, "tone", "secondary");
    bottom->addWidget(summary_, 1);
    auto* exp = stock_button("Exportar lista de compra", "download", "primary", this);
    bottom->addWidget(exp);
    v->addLayout(bottom);
    connect(exp, &QPushButton::clicked, this, [this] { export_asking(); });
    Theme::center_window(this, 860, 560);
    reload();
}

void LowStockWindow::reload() {
    try {
        // A missing or null setting leaves `default_minimum_` as it was: 5 at first, or the value
        // from an earlier `reload()`. It is read before the rows are built because they quote it.
        Row config = db_.get_config();
        if (config.has("stock_minimo_defecto") && !config["stock_minimo_defecto"].is_null())
            default_minimum_ = config["stock_minimo_defecto"].as_double();
        products_ = db_.get_low_stock_list();
    } catch (const std::exception& e) {
        products_.clear();
        dialogs().error(this, "Error", qs(e.what()));
    }
    std::vector<QStringList> rows;
    for (const Product& p : products_) {
        // A minimum of 0 or less means the product has none of its own, so the cell shows the
        // default marked "(predeterminado)". With a default of 5, a product with minimum 0 shows 5
        // and the mark, and one with minimum 12 shows just 12.
        QStringList row{qs(p.codigo), qs(p.nombre), qs(p.unidad), stock_qty_text(p.stock),
                        p.stock_minimo > 0 ? stock_qty_text(p.stock_minimo)
                                           : stock_qty_text(default_minimum_) + " (predeterminado)"};
        // Appended under the same flag as the "Costo" heading, so each row has as many cells as
        // there are headings.
        if (costs_visible_) row << money_text(p.precio_compra);
        rows.push_back(std::move(row));
    }
    model_->set_rows(std::move(rows));
    summary_->setText(products_.empty() ? QString("Ningún producto está en o por debajo de su stock mínimo.")
                      : products_.size() == 1 ? QString("1 producto en o por debajo de su stock mínimo.")
                                              : QString("%1 productos en o por debajo de su stock mínimo.").arg(products_.size()));
}

bool LowStockWindow::export_to(const QString& path) {
    try {
        write_purchase_list_csv(products_, default_minimum_, path.toStdString(), costs_visible_);
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", qs(e.what()));
        return false;
    }
    return true;
}

bool LowStockWindow::export_asking() {
    // Year first, then month and day, so that lists saved on different days sort by date in a
    // folder.
    const QString suggested =
        QDir::home().filePath("Lista_de_compra_" + QDate::currentDate().toString("yyyyMMdd") + ".csv");
    auto path = dialogs().pick_file(this, "Exportar lista de compra", "Archivos CSV (*.csv)", true, suggested);
    if (!path) return false;
    if (!export_to(*path)) return false;
    dialogs().info(this, "Éxito", "Lista de compra exportada a:\n" + *path);
    return true;
}

// Returns at once, as `show()` does not wait for the window to close. The caller may use the
// pointer only while the window is open.
LowStockWindow* open_low_stock_window(QWidget* parent, DatabaseManager& db) {
    auto* w = new LowStockWindow(parent, db);
    w->show();
    w->raise();
    return w;
}

}  // namespace vendara::ui
