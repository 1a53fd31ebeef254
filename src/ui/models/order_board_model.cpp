/*
 * Turns a board's orders into the texts a card painter asks for by role. set_orders() swaps the
 * whole list under a model reset, and data() builds each text on demand from the stored card. The
 * wait is worked out against the clock at each read and no signal marks the passing of time, so a
 * painted wait moves on only when the view reads the role again.
 */
#include "models/order_board_model.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "util/clock.h"

namespace vendara::ui {

namespace {

QString text_of(const std::string& s) { return QString::fromStdString(s); }

// How long the order has waited, from its stored "YYYY-MM-DD HH:MM:SS"; empty when unreadable.
QString wait_text(const std::string& fecha) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // Five fields are enough: a time without seconds is accepted and s stays 0, while a date alone
    // gives three and returns an empty text.
    if (std::sscanf(fecha.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) < 5) return {};
    const auto since = clock().now() - local_time_point(y, mo, d, h, mi, s);
    // An order stamped ahead of the clock reads as 0 min instead of a negative wait; part minutes
    // are dropped.
    const long long minutes = std::max<long long>(0, std::chrono::duration_cast<std::chrono::minutes>(since).count());
    if (minutes < 60) return QString("Espera: %1 min").arg(minutes);
    // Minutes are padded to two digits: 125 gives "2 h 05 min".
    return QString("Espera: %1 h %2 min").arg(minutes / 60).arg(minutes % 60, 2, 10, QChar('0'));
}

}  // namespace

void OrderBoardModel::set_orders(std::vector<OrderCard> orders) {
    beginResetModel();
    orders_ = std::move(orders);
    endResetModel();
}

int OrderBoardModel::row_of(int64_t orden_id) const {
    for (size_t i = 0; i < orders_.size(); ++i)
        if (orders_[i].summary.orden_id == orden_id) return static_cast<int>(i);
    return -1;
}

int OrderBoardModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(orders_.size());
}

QVariant OrderBoardModel::data(const QModelIndex& index, int role) const {
    // An index kept from a longer list can point past the end after set_orders(), so the row is
    // checked before it is used.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const OrderCard& o = orders_[static_cast<size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case TitleRole: return "ORDEN #" + QString::number(o.summary.orden_id);
        case Qt::AccessibleTextRole:
            return "ORDEN #" + QString::number(o.summary.orden_id) + ", MESA " + text_of(o.summary.mesa_numero);
        case OrdenIdRole: return QVariant::fromValue(static_cast<qlonglong>(o.summary.orden_id));
        case MesaRole: return "MESA " + text_of(o.summary.mesa_numero);
        case UbicacionRole: return text_of(o.summary.mesa_ubicacion);
        case MeseroRole: return "Mesero: " + text_of(o.summary.usuario_nombre);
        case LinesRole: return o.lines;
        case EstadoRole: return text_of(o.summary.estado);
        case WaitRole: return wait_text(o.summary.fecha);
        default: return {};
    }
}

}  // namespace vendara::ui
