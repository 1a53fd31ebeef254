// The order window's actions on single lines: the scan field, one unit less, removing a line and
// the kitchen note. Each stores the whole order again through the facade, as the selector does.
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

#include "database_manager.h"
#include "models/order_lines_model.h"
#include "models/product_catalog.h"
#include "modules/pos/cart_rules.h"
#include "modules/restaurant/order_window.h"
#include "modules/restaurant/restaurant_module.h"
#include "printing/scale_barcode.h"
#include "app_context.h"
#include "shell/shell_services.h"
#include "support/text.h"
#include "support/till_printing.h"
#include "theme/theme.h"
#include "util/constants.h"
#include "util/money.h"
#include "util/pynum.h"
#include "widgets/dialogs.h"

namespace vendara::ui {

namespace {

QPushButton* small_button(const QString& text, const char* role, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFont(Theme::font(11, true));
    b->setFixedHeight(34);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoDefault(false);
    Theme::set_role(b, "btn", role);
    return b;
}

}  // namespace

void OrderWindow::build_line_actions(QVBoxLayout* v) {
    auto* row = new QHBoxLayout();
    row->setContentsMargins(20, 0, 20, 0);
    row->setSpacing(6);
    scan_ = new QLineEdit(this);
    scan_->setObjectName("orderScan");
    scan_->setPlaceholderText(QString::fromUtf8("Escanear código"));
    scan_->setToolTip(QString::fromUtf8("Código del producto o etiqueta de balanza; 2*código añade dos"));
    scan_->setFixedHeight(34);
    row->addWidget(scan_, 1);
    lower_btn_ = small_button(QString::fromUtf8("− 1"), "ghost", this);
    lower_btn_->setToolTip("Una unidad menos de la línea elegida");
    note_btn_ = small_button("Nota", "ghost", this);
    note_btn_->setToolTip("Nota para la cocina de la línea elegida");
    remove_btn_ = small_button("Quitar", "danger", this);
    row->addWidget(lower_btn_);
    row->addWidget(note_btn_);
    row->addWidget(remove_btn_);
    split_btn_ = small_button("DIVIDIR CUENTA", "secondary", this);
    split_btn_->setToolTip(QString::fromUtf8("Cobrar ahora las líneas elegidas; el resto queda en la mesa"));
    row->addWidget(split_btn_);
    v->addLayout(row);
    connect(split_btn_, &QPushButton::clicked, this, [this] { split_bill(); });
    connect(scan_, &QLineEdit::returnPressed, this, [this] { scan_code(); });
    connect(lower_btn_, &QPushButton::clicked, this, [this] { lower_line(); });
    connect(remove_btn_, &QPushButton::clicked, this, [this] { remove_line(); });
    connect(note_btn_, &QPushButton::clicked, this, [this] { note_line(); });
}

void OrderWindow::choose_line(int row) {
    if (row < 0 || row >= lines_->rowCount()) return;
    lines_view_->selectionModel()->setCurrentIndex(lines_->index(row, 0),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void OrderWindow::also_choose_line(int row) {
    if (row < 0 || row >= lines_->rowCount()) return;
    lines_view_->selectionModel()->select(lines_->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void OrderWindow::split_bill() {
    if (!module_) return;
    const QModelIndexList rows = lines_view_->selectionModel() ? lines_view_->selectionModel()->selectedRows()
                                                               : QModelIndexList();
    if (rows.isEmpty()) {
        dialogs().warning(this, "Aviso", "Elija las líneas que se cobran aparte.");
        return;
    }
    std::vector<int64_t> aparte;
    double total = 0;
    for (const QModelIndex& i : rows) {
        if (i.row() >= lines_->rowCount()) continue;
        const OrdenLinea& l = lines_->lines()[static_cast<size_t>(i.row())];
        aparte.push_back(l.id);
        total += l.amount();
    }
    if (aparte.size() == lines_->lines().size()) {
        dialogs().warning(this, "Aviso",
                          QString::fromUtf8("Eligió todas las líneas: para cobrar la mesa entera use «LIBERAR Y COBRAR EN POS»."));
        return;
    }
    ShellServices* shell = module_->shell();
    if (!shell) {
        dialogs().error(this, "Error", "No se pudo conectar con el terminal de ventas.");
        return;
    }
    const QString question = QString::fromUtf8("¿Cobrar aparte %1 %2 ($%3)? El resto queda en la mesa como otra cuenta.")
                                 .arg(aparte.size())
                                 .arg(aparte.size() == 1 ? QString::fromUtf8("línea") : QString::fromUtf8("líneas"))
                                 .arg(QString::number(round_to(total, 2), 'f', 2));
    if (!dialogs().ask_yes_no(this, "Dividir Cuenta", question)) return;
    OrdenResult r = module_->db().dividir_orden(orden_id_, aparte);
    if (!r.ok) {
        dialogs().error(this, "Error", "No se pudo dividir la cuenta: " + qs(r.message));
        return;
    }
    const Value orden(orden_id_), mesa_value(mesa_id_);
    QPointer<RestaurantModule> module = module_;
    close();
    if (module) module->load_mesas();
    shell->show_pos_with_order(orden, mesa_value);
}

int OrderWindow::chosen_line() {
    const QModelIndexList rows = lines_view_->selectionModel() ? lines_view_->selectionModel()->selectedRows()
                                                               : QModelIndexList();
    if (rows.isEmpty() || rows.front().row() >= lines_->rowCount()) {
        dialogs().warning(this, "Aviso", "Elija una línea del pedido.");
        return -1;
    }
    // The line as the store holds it now (the terminal may have changed the order meanwhile).
    const int64_t product = lines_->lines()[static_cast<size_t>(rows.front().row())].id;
    if (!read_lines()) return -1;
    for (int r = 0; r < lines_->rowCount(); ++r)
        if (lines_->lines()[static_cast<size_t>(r)].id == product) {
            choose_line(r);  // the read cleared the choice
            return r;
        }
    dialogs().warning(this, "Aviso", "Esa línea ya no está en el pedido.");
    return -1;
}

bool OrderWindow::store_lines(const std::vector<OrdenLinea>& lines) {
    if (!module_) return false;
    std::vector<OrdenItem> items;
    for (const auto& l : lines) items.push_back(l.item());
    Result r = module_->db().save_orden_detalle(orden_id_, items);
    if (!r.ok) {
        dialogs().error(this, "Error", "No se pudo guardar la orden: " + qs(r.message));
        return false;
    }
    return read_lines();
}

void OrderWindow::lower_line() {
    if (!module_) return;
    const int row = chosen_line();
    if (row < 0) return;
    std::vector<OrdenLinea> lines = lines_->lines();
    OrdenLinea& l = lines[static_cast<size_t>(row)];
    // Below one unit, or a weight, the line goes: a weighed dish is weighed again, not shaved.
    if (is_sold_by_weight(l.unidad) || l.cantidad <= 1.0 + 1e-9) {
        remove_line();
        return;
    }
    l.cantidad = round_to(l.cantidad - 1.0, 3);
    if (store_lines(lines)) choose_line(row);
}

void OrderWindow::remove_line() {
    if (!module_) return;
    const int row = chosen_line();
    if (row < 0) return;
    std::vector<OrdenLinea> lines = lines_->lines();
    const OrdenLinea& l = lines[static_cast<size_t>(row)];
    QString question = QString::fromUtf8("¿Quitar %1 × %2 del pedido?").arg(qs(pynum(l.cantidad)), qs(l.nombre));
    if (l.enviada > 0)
        question += QString::fromUtf8("\nLa cocina ya lo recibió: avísele que no lo prepare.");
    if (!dialogs().ask_yes_no(this, "Confirmar", question)) return;
    lines.erase(lines.begin() + row);
    store_lines(lines);
}

void OrderWindow::note_line() {
    if (!module_) return;
    const int row = chosen_line();
    if (row < 0) return;
    std::vector<OrdenLinea> lines = lines_->lines();
    OrdenLinea& l = lines[static_cast<size_t>(row)];
    auto typed = dialogs().ask_text(this, "Nota para cocina",
                                    QString::fromUtf8("Nota de %1 (por ejemplo «sin cebolla»):").arg(qs(l.nombre)),
                                    qs(l.nota));
    if (!typed) return;
    l.nota = typed->trimmed().left(120).toStdString();
    if (store_lines(lines)) choose_line(row);
}

void OrderWindow::scan_code() {
    if (!module_) return;
    const QString text = scan_->text();
    scan_->clear();
    if (text.trimmed().isEmpty()) return;
    const ScanInput scan = parse_scan(text);
    if (scan.invalid) {
        dialogs().warning(this, "Aviso",
                          QString::fromUtf8("Cantidad no válida: «%1». Escriba la cantidad, * y el código "
                                            "(por ejemplo 2*7591001).")
                              .arg(*scan.invalid));
        return;
    }
    if (scan.code.isEmpty()) return;
    add_scanned(scan.code.toStdString(), scan.cantidad);
    scan_->setFocus();
}

bool OrderWindow::add_scanned(const std::string& code, std::optional<double> cantidad) {
    DatabaseManager& db = module_->db();
    std::optional<ProductItem> found;
    double qty = cantidad.value_or(1.0);
    try {
        found = find_by_exact_code(db, code);
        if (!found && code.size() == 13 && code[0] == '2') {
            // A label scale's code, read with the rules the terminal uses.
            const auto rules = printing::scale_rules_from_json(machine_settings(module_->shell()));
            const printing::ScaleReading reading = printing::read_scale_code(code, rules);
            if (reading.status == printing::ScaleStatus::BadCheckDigit ||
                reading.status == printing::ScaleStatus::BadValueCheck) {
                dialogs().warning(this, "Código de balanza",
                                  QString::fromUtf8("El código %1 no es válido (dígito de control errado).").arg(qs(code)));
                return false;
            }
            if (reading.status == printing::ScaleStatus::Ok) {
                found = find_by_exact_code(db, reading.item_code);
                if (!found) {
                    const auto first = reading.item_code.find_first_not_of('0');
                    if (first != std::string::npos && first > 0)
                        found = find_by_exact_code(db, reading.item_code.substr(first));
                }
                if (!found) {
                    dialogs().warning(this, "Código de balanza",
                                      QString::fromUtf8("La etiqueta de balanza es del artículo %1, que no está en el "
                                                        "inventario.")
                                          .arg(qs(reading.item_code)));
                    return false;
                }
                qty = reading.value;
                if (reading.kind == printing::ScaleValue::Price) {
                    if (found->precio <= 0) {
                        dialogs().warning(this, "Código de balanza",
                                          QString("%1 no tiene precio: la etiqueta no dice cuánto se lleva.")
                                              .arg(qs(found->nombre)));
                        return false;
                    }
                    qty = round_to(reading.value / found->precio, 3);
                }
                if (cantidad) qty = round_to(qty * *cantidad, 3);
            }
        }
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", QString::fromUtf8(e.what()));
        return false;
    }
    if (!found) {
        dialogs().warning(this, "Aviso", QString::fromUtf8("Código '%1' no encontrado.").arg(qs(code)));
        return false;
    }
    if (!(qty > 0)) {
        dialogs().warning(this, "Aviso", "La cantidad debe ser mayor que cero.");
        return false;
    }
    if (!is_sold_by_weight(found->unidad) && std::fabs(qty - std::round(qty)) > 1e-9) {
        dialogs().warning(this, "Aviso",
                          QString("%1 se vende por unidades: escriba una cantidad entera.").arg(qs(found->nombre)));
        return false;
    }
    if (!read_lines()) return false;
    std::vector<OrdenLinea> lines = lines_->lines();
    double in_order = 0;
    for (const auto& l : lines)
        if (l.id == found->id) in_order += l.cantidad;
    if (in_order + qty > found->stock + 1e-9) {
        dialogs().error(this, "Stock Insuficiente", "Solo quedan " + qs(pynum(found->stock)) + " disponibles.");
        return false;
    }
    bool merged = false;
    for (auto& l : lines)
        if (l.id == found->id) {
            l.cantidad = round_to(l.cantidad + qty, 3);
            merged = true;
            break;
        }
    if (!merged) {
        OrdenLinea l;
        l.id = found->id;
        l.nombre = found->nombre;
        l.cantidad = qty;
        l.precio = found->precio;
        l.unidad = found->unidad;
        l.orden_id = orden_id_;
        lines.push_back(std::move(l));
    }
    return store_lines(lines);
}

}  // namespace vendara::ui
