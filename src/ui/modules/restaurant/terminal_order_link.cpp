#include "modules/restaurant/terminal_order_link.h"

#include <cmath>

#include "database_manager.h"
#include "support/text.h"

namespace vendara::ui {

namespace {

bool same_line(const CartLine& a, const CartLine& b) {
    return a.id == b.id && std::abs(a.quantity() - b.quantity()) < 1e-9 && std::abs(a.precio - b.precio) < 1e-9;
}

std::vector<OrdenItem> order_items(const std::vector<CartLine>& cart) {
    std::vector<OrdenItem> items;
    for (const auto& l : cart) items.push_back(OrdenItem{l.id, l.quantity(), l.precio});
    return items;
}

}  // namespace

TerminalOrderLink::TerminalOrderLink(DatabaseManager& db) : db_(db) {}

void TerminalOrderLink::load() {
    Row config;
    try {
        config = db_.get_config();
    } catch (const std::exception&) {
    }
    if (const Value* m = config.find("mod_restaurante")) enabled_ = m->as_int() != 0;
    if (!enabled_) return;
    try {
        mesas_ = db_.get_mesas();
    } catch (const std::exception& e) {
        db_.logger.error(std::string("Error al leer mesas: ") + e.what());
    }
}

QStringList TerminalOrderLink::table_texts() const {
    QStringList out;
    for (const Mesa& m : mesas_) out << "Mesa " + qs(m.numero);
    return out;
}

QString TerminalOrderLink::table_text(int64_t mesa_id) const {
    for (const Mesa& m : mesas_)
        if (m.id == mesa_id) return "Mesa " + qs(m.numero);
    return QString();
}

std::optional<int64_t> TerminalOrderLink::table_of(const QString& text) const {
    const QString numero = text.startsWith("Mesa ") ? text.mid(5) : text;
    for (const Mesa& m : mesas_)
        if (qs(m.numero) == numero) return m.id;
    return std::nullopt;
}

std::string TerminalOrderLink::table_label(int64_t mesa_id, const QString& shown) const {
    QString text = shown;
    if (text.isEmpty()) text = table_text(mesa_id);
    if (text.isEmpty()) {
        // A terminal built before the table existed has no selector entry: ask the store.
        try {
            for (const Mesa& m : db_.get_mesas())
                if (m.id == mesa_id) text = "Mesa " + qs(m.numero);
        } catch (const std::exception&) {
        }
    }
    if (text.isEmpty()) return std::to_string(mesa_id);
    if (text.startsWith("Mesa ")) text = text.mid(5);
    return text.toStdString();
}

std::vector<CartLine> TerminalOrderLink::order_lines(int64_t orden_id) const {
    std::vector<CartLine> lines;
    for (const OrdenLinea& r : db_.get_orden_detalle(orden_id)) {
        CartLine l;
        l.id = r.id;
        l.nombre = r.nombre;
        l.precio = r.precio;
        // Stored quantities are real numbers: a whole count the cart typed is kept by take_stored_lines.
        l.cantidad = Value(r.cantidad);
        l.max_stock = Value(9999);
        l.unidad = r.unidad;
        lines.push_back(std::move(l));
    }
    return lines;
}

Result TerminalOrderLink::save_order(int64_t orden_id, const std::vector<CartLine>& cart) const {
    return db_.save_orden_detalle(orden_id, order_items(cart));
}

bool TerminalOrderLink::take_stored_lines(int64_t orden_id, std::vector<CartLine>& cart) const {
    std::vector<CartLine> stored;
    try {
        stored = order_lines(orden_id);
    } catch (const std::exception& e) {
        db_.logger.error(std::string("Error al leer la orden: ") + e.what());
        return false;
    }
    // The cart writes through to the order on every change, so the store holds at least what the
    // cart holds; lines added from the restaurant's order window are the difference. A new order
    // has no lines yet: the cart is about to be written to it.
    if (stored.empty()) return false;
    bool same = stored.size() == cart.size();
    for (size_t i = 0; same && i < stored.size(); ++i) same = same_line(stored[i], cart[i]);
    if (same) return false;
    // Lines the cart already had keep what only the cart knows (a count typed as a whole number,
    // the stock seen when it was scanned).
    for (size_t i = 0; i < stored.size() && i < cart.size(); ++i)
        if (same_line(stored[i], cart[i])) stored[i] = cart[i];
    cart = std::move(stored);
    return true;
}

std::optional<int64_t> TerminalOrderLink::open_order_of(int64_t mesa_id) const {
    std::optional<Orden> activa = db_.get_mesa_orden_activa(mesa_id);
    if (!activa) return std::nullopt;
    return activa->orden_id;
}

OrdenResult TerminalOrderLink::start_order(int64_t mesa_id, int64_t usuario_id) const {
    return db_.crear_orden_mesa(mesa_id, usuario_id);
}

Result TerminalOrderLink::mark_in_preparation(int64_t orden_id) const {
    return db_.actualizar_estado_orden(orden_id, "en_preparacion");
}


}  // namespace vendara::ui
