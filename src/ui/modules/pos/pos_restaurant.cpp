// The terminal's link to the restaurant: a tab attached to a dining table's order, the kitchen
// ticket, and orders handed over by the restaurant view to be charged.
#include <QComboBox>
#include <cmath>
#include <QPushButton>

#include "auth.h"
#include "database_manager.h"
#include "models/cart_model.h"
#include "modules/pos/pos_module.h"
#include "widgets/dialogs.h"
#include "widgets/toast.h"
#include "support/text.h"

namespace vendara::ui {

namespace {

// Stands in the selector for a sale without a table. The code compares it letter by letter, so the
// entry must keep exactly this text.
constexpr const char* VENTA_DIRECTA = "Venta Directa";

}  // namespace

// Gives an empty string for a table that is not in the loaded list, which callers take as "not
// found". The five characters of "Mesa " are what mesa_label and on_mesa_change cut off again with
// mid(5).
QString POSModule::mesa_text_for(int64_t mesa_id) const {
    for (const Row& m : mesas_existentes_)
        if (m["mesa_id"].as_int() == mesa_id) return "Mesa " + qs(m["mesa_numero"].as_text());
    return QString();
}

// A tab whose table is not in the list shows the direct-sale entry while it keeps its mesa_id, so
// the selector's text alone does not prove that a tab has no table.
void POSModule::set_mesa_selector_from_tab(const SaleTab& tab) {
    if (!mesa_) return;
    QString text = tab.mesa_id ? mesa_text_for(*tab.mesa_id) : QString();
    mesa_->setCurrentText(text.isEmpty() ? QString(VENTA_DIRECTA) : text);
}

// Tries the selector, then the loaded list, then the store, and at last the bare id, so a tab with
// a table gets a label in the end: "Mesa 4" gives "4", and id 12 with no label found gives "12".
std::optional<std::string> POSModule::mesa_label(const SaleTab& tab) const {
    if (!tab.mesa_id) return std::nullopt;
    QString text;
    if (mesa_ && mesa_->currentText() != VENTA_DIRECTA) text = mesa_->currentText();
    if (text.isEmpty()) text = mesa_text_for(*tab.mesa_id);
    if (text.isEmpty()) {
        // A terminal built before the table existed has no selector: ask the store for its label.
        try {
            for (const Row& m : db_.get_mesas())
                if (m["mesa_id"].as_int() == *tab.mesa_id) text = "Mesa " + qs(m["mesa_numero"].as_text());
        } catch (const std::exception&) {
        }
    }
    if (text.isEmpty()) return std::to_string(*tab.mesa_id);
    if (text.startsWith("Mesa ")) text = text.mid(5);
    return text.toStdString();
}

// Turns the stored detail of an order into cart lines, in the order the store returns them.
// Database exceptions pass through; the callers catch them before they change a tab.
std::vector<CartLine> POSModule::order_lines(int64_t orden_id) {
    std::vector<CartLine> lines;
    for (const Row& r : db_.get_orden_detalle(orden_id)) {
        CartLine l;
        l.id = r["id"].as_int();
        l.nombre = r["nombre"].as_text();
        l.precio = r["precio"].as_double();
        const Value& q = r["cantidad"];
        // A whole count stays an integer and anything else becomes a double: 2 stays 2, 0.75 is
        // kept as 0.75.
        l.cantidad = q.is_int() ? q : Value(q.as_double());
        // The order's detail gives no stock here, so a fixed ceiling is set;
        // refresh_attached_order puts back the cart's own line, with its real limit, where the two
        // match.
        l.max_stock = Value(9999);
        l.unidad = r["unidad"].is_null() ? std::string("Unidad") : r["unidad"].as_text();
        lines.push_back(std::move(l));
    }
    return lines;
}

// Needs an attached order and at least one line; otherwise nothing is written and the stored
// detail stays as it was. The whole cart is sent each time, not just the changed line.
void POSModule::sync_order(const SaleTab& tab) {
    if (!tab.orden_id || tab.carrito.empty()) return;
    std::vector<OrdenItem> items;
    for (const auto& l : tab.carrito) items.push_back(OrdenItem{l.id, l.quantity(), l.precio});
    Result r = db_.save_orden_detalle(*tab.orden_id, items);
    if (!r.ok) {
        db_.logger.error("Error al guardar la orden " + std::to_string(*tab.orden_id) + ": " + r.message);
        // The kitchen and the restaurant view read the stored order: the operator must know it
        // no longer matches this cart.
        show_toast(this, "No se pudo guardar la orden de la mesa: " + qs(r.message), "error");
    }
}

// True only when the cart was replaced, which tells the caller to redraw. A failed read is logged
// and leaves the cart untouched, so the operator can go on with what is on screen.
bool POSModule::refresh_attached_order(SaleTab& tab) {
    if (!tab.orden_id) return false;
    std::vector<CartLine> stored;
    try {
        stored = order_lines(*tab.orden_id);
    } catch (const std::exception& e) {
        db_.logger.error(std::string("Error al leer la orden: ") + e.what());
        return false;
    }
    // The cart writes through to the order on every change, so the store holds at least what the
    // cart holds; lines added from the restaurant's order window are the difference. A new order
    // has no lines yet: the cart is about to be written to it.
    if (stored.empty()) return false;
    // Lines are compared by position, with a tiny tolerance for rounding in doubles. With A x 2 in
    // the cart and A x 2, B x 1 stored, the sizes 2 and 1 already differ: A is then copied back
    // from the cart and B comes from the store.
    bool same = stored.size() == tab.carrito.size();
    for (size_t i = 0; same && i < stored.size(); ++i)
        same = stored[i].id == tab.carrito[i].id && std::abs(stored[i].quantity() - tab.carrito[i].quantity()) < 1e-9 &&
               std::abs(stored[i].precio - tab.carrito[i].precio) < 1e-9;
    if (same) return false;
    // Lines the cart already had keep what only the cart knows (a count typed as a whole number,
    // the stock seen when it was scanned).
    for (size_t i = 0; i < stored.size() && i < tab.carrito.size(); ++i)
        if (stored[i].id == tab.carrito[i].id && std::abs(stored[i].quantity() - tab.carrito[i].quantity()) < 1e-9 &&
            std::abs(stored[i].precio - tab.carrito[i].precio) < 1e-9)
            stored[i] = tab.carrito[i];
    // Must follow the loop above, which still reads the old lines. Pointers or references to
    // single cart lines are invalid from here on.
    tab.carrito = std::move(stored);
    return true;
}

// Runs the comparison on the active tab and hands the vector to the model again before the totals
// are updated, because the lines the model showed have been replaced.
bool POSModule::take_order_changes() {
    SaleTab* tab = current_tab();
    if (!tab || !refresh_attached_order(*tab)) return false;
    carrito_ = &tab->carrito;
    cart_model_->set_lines(carrito_);
    update_cart_ui();
    show_toast(this, "Se cargaron los productos añadidos a la orden desde Restaurante.", "info");
    return true;
}

// The sale is already recorded at this point, so a failure only warns and asks the operator to
// free the table by hand; nothing is rolled back.
void POSModule::free_charged_table(int64_t orden_id) {
    Result r = db_.liberar_mesa_cobrada(orden_id);
    if (!r.ok)
        dialogs().warning(this, "Aviso",
                          "La venta quedó registrada, pero la mesa no se pudo liberar: " + qs(r.message) +
                              "\nLibérela desde Restaurante.");
}

// Links the active tab to the chosen table: an open order is loaded after asking, and a free table
// gets a new order. The choice is parked at the end, once the tab holds its new ids.
void POSModule::on_mesa_change(const QString& value) {
    SaleTab* tab = current_tab();
    if (!tab) return;
    // Only the tab's link is dropped; the cart keeps its lines and the stored order is not touched
    // here.
    if (value == VENTA_DIRECTA) {
        tab->mesa_id.reset();
        tab->orden_id.reset();
        if (kitchen_btn_) kitchen_btn_->hide();
        save_current_settings();
        return;
    }
    const QString numero = value.startsWith("Mesa ") ? value.mid(5) : value;
    const Row* mesa = nullptr;
    for (const Row& m : mesas_existentes_)
        if (qs(m["mesa_numero"].as_text()) == numero) {
            mesa = &m;
            break;
        }
    if (!mesa) {
        save_current_settings();
        return;
    }
    const int64_t mesa_id = (*mesa)["mesa_id"].as_int();
    if (kitchen_btn_) kitchen_btn_->show();
    // Puts the selector and the kitchen button back when the table could not be taken or the
    // operator declined. It does not touch the tab's ids.
    auto back_to_direct = [this] {
        if (mesa_) mesa_->setCurrentText(VENTA_DIRECTA);
        if (kitchen_btn_) kitchen_btn_->hide();
    };
    std::optional<Row> activa;
    try {
        activa = db_.get_mesa_orden_activa(mesa_id);
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", QString::fromUtf8(e.what()));
        back_to_direct();
        return;
    }
    if (activa) {
        if (!dialogs().ask_yes_no(this, "Mesa Ocupada",
                                  QString("La %1 ya tiene una orden abierta. ¿Desea cargar los productos actuales de "
                                          "esa mesa?")
                                      .arg(value))) {
            back_to_direct();
            return;
        }
        cargar_orden_restaurante((*activa)["orden_id"].as_int(), mesa_id, value);
    } else {
        // The order is opened under the signed-in user, or 0 when there is none. The ids go into
        // the tab only on success, so a failed creation never leaves it pointing at an order that
        // does not exist.
        OrdenResult r = db_.crear_orden_mesa(mesa_id, user_id().value_or(0));
        if (r.ok) {
            tab->mesa_id = mesa_id;
            tab->orden_id = r.orden_id;
        } else {
            dialogs().error(this, "Error", "No se pudo asignar la mesa.");
            back_to_direct();
        }
    }
    save_current_settings();
}

// Replaces the active tab's cart with the order's lines; it does not merge them. The lines are
// read before anything is assigned, so a failed read leaves the tab, its table and its cart as
// they were.
void POSModule::cargar_orden_restaurante(int64_t orden_id, int64_t mesa_id, const QString& mesa_text) {
    SaleTab* tab = current_tab();
    if (!tab) return;
    std::vector<CartLine> lines;
    try {
        lines = order_lines(orden_id);
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", QString::fromUtf8(e.what()));
        return;
    }
    tab->mesa_id = mesa_id;
    tab->orden_id = orden_id;
    if (mesa_) mesa_->setCurrentText(mesa_text);
    tab->carrito = std::move(lines);
    carrito_ = &tab->carrito;
    cart_model_->set_lines(carrito_);
    update_cart_ui();
}

// The steps run in a fixed order: take in lines added elsewhere, save the order, start the ticket,
// then set the state. A failed save stops before anything is printed.
void POSModule::enviar_comanda_restaurante() {
    SaleTab* tab = current_tab();
    if (!tab || !tab->orden_id) {
        dialogs().warning(this, "Aviso", "No hay una mesa/orden asignada.");
        return;
    }
    // Lines added to the order from the restaurant view go to the kitchen too.
    take_order_changes();
    if (tab->carrito.empty()) {
        dialogs().warning(this, "Vacío", "No hay productos para comandar.");
        return;
    }
    std::vector<OrdenItem> items;
    for (const auto& l : tab->carrito) items.push_back(OrdenItem{l.id, l.quantity(), l.precio});
    Result saved = db_.save_orden_detalle(*tab->orden_id, items);
    if (!saved.ok) {
        // The kitchen must not cook from an order the store does not hold.
        dialogs().error(this, "Error", "No se pudo guardar la orden: " + qs(saved.message));
        return;
    }
    QString mesa_nom = mesa_ ? mesa_->currentText() : QString();
    // Without a table in the selector the name is rebuilt from the tab: "4" becomes "Mesa 4", and
    // a tab with an order but no table id prints just "Mesa".
    if (mesa_nom.isEmpty() || mesa_nom == VENTA_DIRECTA) {
        auto label = mesa_label(*tab);
        mesa_nom = label ? "Mesa " + qs(*label) : QString("Mesa");
    }
    // The ticket is optional: without a printer, or when the job cannot be started, the order
    // still moves on to preparation. The job gets its own copy of the lines, so later cart edits
    // do not reach it.
    if (printer_) {
        try {
            std::vector<DocumentLine> lines;
            for (const auto& l : tab->carrito) lines.push_back(DocumentLine{l.cantidad, l.nombre, l.precio});
            watch_document(printer_->generate_precuenta(mesa_nom.toStdString(), std::move(lines), 0.0, true),
                           "Comanda generada: ", "No se pudo generar la comanda: ");
        } catch (const std::exception& e) {
            db_.logger.error(std::string("Error al iniciar la comanda: ") + e.what());
        }
    }
    // By now the order is saved and the ticket may be under way; a failure here only withholds the
    // confirmation and undoes neither.
    Result state = db_.actualizar_estado_orden(*tab->orden_id, "en_preparacion");
    if (!state.ok) {
        dialogs().error(this, "Error", "No se pudo actualizar el estado de la orden: " + qs(state.message));
        return;
    }
    dialogs().info(this, "Comanda", QString("Pedido de %1 enviado a cocina correctamente.").arg(mesa_nom));
}

// Opens the order in a tab of its own and leaves the carts of the other tabs alone. A null table
// value gives a tab with an order but no table.
void POSModule::load_order_from_restaurant(const Value& orden_value, const Value& mesa_value) {
    const int64_t orden_id = orden_value.as_int();
    const std::optional<int64_t> mesa_id =
        mesa_value.is_null() ? std::nullopt : std::optional<int64_t>(mesa_value.as_int());
    // An order already open in a tab is shown there instead of loaded again, so two carts do not
    // write to the same order. Tabs without an order never match.
    for (int i = 0; i < static_cast<int>(ventas_activas_.size()); ++i)
        if (ventas_activas_[static_cast<size_t>(i)]->orden_id == orden_id) {
            cambiar_venta(i);
            return;
        }
    std::vector<CartLine> lines;
    try {
        lines = order_lines(orden_id);
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", QString::fromUtf8(e.what()));
        return;
    }
    // Charging an order is never refused for the number of open tabs.
    auto tab = new_tab(next_tab_id());
    tab->orden_id = orden_id;
    tab->mesa_id = mesa_id;
    tab->carrito = std::move(lines);
    ventas_activas_.push_back(std::move(tab));
    // The new tab sits at the end, so with three tabs open before, its index is 3. It is filled
    // before the switch, which therefore finds the cart and the table link in place.
    cambiar_venta(static_cast<int>(ventas_activas_.size()) - 1);
    dialogs().info(this, "Carga Exitosa", QString("Orden #%1 cargada. Proceda al pago.").arg(orden_id));
}

}  // namespace vendara::ui
