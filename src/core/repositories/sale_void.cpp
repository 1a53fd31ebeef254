// Voiding a sale: cash back out of its drawers, stock restored, receivable and deposit closed.
#include "repositories/sale_repository.h"
#include "records/stock_movement.h"
#include "repositories/stock_ledger.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "db/fault.h"
#include "db/retry.h"
#include "db/transaction.h"
#include "repositories/caja_repository.h"
#include "repositories/sale_state.h"
#include "repositories/sale_tax_rows.h"
#include "util/cash_rule.h"
#include "util/clock.h"
#include "util/money.h"
#include "util/strings.h"

namespace vendara {

namespace {

std::string two_decimals(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", round_to(v, 2) + 0.0);
    return buf;
}

// The cash a void takes out of each drawer must be there: the drawer's bolívares or dollars
// may have gone out as change since the sale, and no drawer goes below zero. Names the first
// drawer that falls short, or nothing. `moves` hold (session, dollars, currency, amount), the
// amounts negative.
template <class Moves>
std::optional<std::string> drawer_shortfall(UniversalConnection& conn, const Moves& moves) {
    std::map<std::pair<int64_t, std::string>, long long> out;  // cents taken, by session and currency
    for (const auto& m : moves) out[{m.sesion_id, m.moneda}] += std::llround(-m.amount * 100);
    for (const auto& [key, cents] : out) {
        if (cents <= 0) continue;
        auto row = conn.execute("SELECT efectivo_usd, efectivo_bs FROM sesion_caja WHERE sesion_id = %s", {key.first})
                       .fetchone();
        if (!row) continue;
        const bool bs = key.second == "VES";
        const Value& held = (*row)[bs ? 1 : 0];
        const long long available = held.is_null() ? 0 : std::llround(round_to(held.as_double(), 2) * 100);
        if (cents > available)
            return std::string(bs ? "No hay suficientes bolívares en caja para la devolución (disponible: Bs "
                                  : "No hay suficientes dólares en caja para la devolución (disponible: $ ") +
                   format_currency(static_cast<double>(std::max(0LL, available)) / 100, false) + ")";
    }
    return std::nullopt;
}

}  // namespace

Result SaleRepository::anular_venta(int64_t venta_id, const std::string& motivo_in, int64_t usuario_id) {
    const std::string motivo = trim(motivo_in);
    if (motivo.empty()) return Result::failure(VOID_NEEDS_REASON);
    try {
        auto conn = get_connection();
        Transaction tx(conn);
        lock_register_row(conn);
        // On a server the sale and its payments are read as they stand now, not as this
        // transaction first saw the database: a void or a payment committed on another cluster
        // node a moment ago is seen, or else it collides with this one at commit and one of the
        // two runs again.
        const std::string current = conn.engine() == "mysql" ? " FOR UPDATE" : "";
        auto sale = conn.execute(
                            "SELECT venta_codigo, venta_total, venta_tipo, caja_id, sesion_id, venta_estado FROM venta "
                            "WHERE venta_id = %s" + current,
                            {venta_id})
                        .fetchone();
        if (!sale) return Result::failure("No se encontró la venta");
        const Row& v = *sale;
        std::string code = v["venta_codigo"].as_text();
        if (!v["venta_estado"].is_null() && v["venta_estado"].as_text() == SALE_VOIDED)
            return Result::failure("La venta " + code + " ya está anulada.");
        int64_t caja_id = v["caja_id"].is_null() ? 1 : v["caja_id"].as_int();

        auto session_open = [&conn](int64_t sesion_id) {
            auto r = conn.execute("SELECT estado FROM sesion_caja WHERE sesion_id = %s", {sesion_id}).fetchone();
            return r && !(*r)[0].is_null() && (*r)[0].as_text() == "abierta";
        };
        auto voider_open = conn.execute("SELECT sesion_id FROM sesion_caja WHERE usuario_id = %s AND estado = 'abierta' "
                                        "ORDER BY sesion_id DESC LIMIT 1",
                                        {usuario_id})
                               .fetchone();
        const std::optional<int64_t> own =
            v["sesion_id"].is_null() ? std::nullopt : std::optional<int64_t>(v["sesion_id"].as_int());
        const bool own_open = own && session_open(*own);
        // The session the void is booked to: the sale's own while it is open, else the voiding
        // user's open one. A closed session is never written to.
        std::optional<int64_t> booked = own_open ? own : std::nullopt;
        if (!booked && voider_open) booked = (*voider_open)[0].as_int();
        bool needs_booked = false;  // cash must leave a drawer other than the one it went into

        // What went into the drawer comes back out of it, tender by tender; what was paid by
        // other methods is only told, for the operator to give back by the same way.
        double cash_back = 0;
        std::vector<std::pair<std::string, double>> other;  // method, dollars
        auto add_other = [&other](const std::string& metodo, double usd) {
            for (auto& [m, a] : other)
                if (m == metodo) {
                    a += usd;
                    return;
                }
            other.emplace_back(metodo, usd);
        };
        // Drawer movements, applied once every refusal is known.
        struct Move {
            int64_t sesion_id;
            double usd;
            std::string moneda;
            double amount;
        };
        std::vector<Move> moves;
        // Cash that went into session `from`: back out of it while it is open (and it is the
        // session booked), otherwise out of the booked session.
        auto take_back = [&](std::optional<int64_t> from, double usd, const std::string& moneda, double amount) {
            if (!from) return;  // recorded without a session: only the register held it
            if (booked && *from == *booked) {
                moves.push_back({*from, -usd, moneda, -amount});
                return;
            }
            if (!booked) {
                needs_booked = true;
                return;
            }
            moves.push_back({*booked, -usd, moneda, -amount});
        };
        const bool credito = v["venta_tipo"].as_text() == "Crédito";
        if (!credito && !own) booked = std::nullopt;  // a sale without session touched no drawer
        if (credito) {
            // Payments on account: cash ones went into the register (and the drawer of the
            // session they were taken in); a payment of unknown method, recorded before the
            // method was kept, counts as cash, as it always did. The debt itself is settled.
            Rows paid = conn.execute("SELECT p.pago_id, p.pago_monto, p.pago_metodo, p.sesion_id, p.pago_moneda, "
                                     "p.pago_monto_moneda "
                                     "FROM cuenta_por_cobrar_pago p JOIN cuenta_por_cobrar r ON p.cuenta_id = r.cuenta_id "
                                     "WHERE r.venta_codigo = %s ORDER BY p.pago_id" + current,
                                     {code})
                            .fetchall();
            for (const Row& p : paid) {
                double usd = round_to(p["pago_monto"].as_double(), 2);
                const bool cash = p["pago_metodo"].is_null() || is_cash_method(p["pago_metodo"].as_text());
                // A payment is given back by the session it was taken in while that is open,
                // otherwise by the booked one (a refund line there).
                std::optional<int64_t> from =
                    p["sesion_id"].is_null() ? std::nullopt : std::optional<int64_t>(p["sesion_id"].as_int());
                std::optional<int64_t> by = from && session_open(*from) ? from : (from ? booked : std::nullopt);
                if (by) conn.execute("UPDATE cuenta_por_cobrar_pago SET pago_anulado_sesion_id = %s WHERE pago_id = %s",
                                     {*by, p["pago_id"]});
                if (!cash) {
                    add_other(p["pago_metodo"].as_text(), usd);
                    continue;
                }
                cash_back += usd;
                std::string moneda = p["pago_moneda"].is_null() ? "USD" : p["pago_moneda"].as_text();
                double amount = p["pago_monto_moneda"].is_null() ? usd : p["pago_monto_moneda"].as_double();
                if (!from) continue;  // taken before sessions were kept: only the register held it
                if (!by) needs_booked = true;
                else moves.push_back({*by, -usd, moneda, -amount});
            }
        } else {
            Rows tenders = conn.execute("SELECT metodo_pago_nombre, pago_moneda, pago_monto, pago_monto_usd, pago_efectivo "
                                        "FROM venta_pago WHERE venta_codigo = %s ORDER BY pago_id",
                                        {code})
                               .fetchall();
            if (tenders.empty()) {
                // Recorded before tenders were kept: the whole total went into the drawer.
                cash_back = round_to(v["venta_total"].as_double(), 2);
                take_back(own, cash_back, "USD", cash_back);
            }
            for (const Row& t : tenders) {
                double usd = t["pago_monto_usd"].as_double();
                if (t["pago_efectivo"].as_int() == 0) {
                    add_other(t["metodo_pago_nombre"].as_text(), usd);
                    continue;
                }
                cash_back += usd;
                take_back(own, usd, t["pago_moneda"].as_text(), t["pago_monto"].as_double());
            }
        }
        if (needs_booked) return Result::failure(VOID_NEEDS_OPEN_SESSION);
        if (auto short_of = drawer_shortfall(conn, moves)) return Result::failure(*short_of);
        for (const Move& m : moves) add_to_drawer(conn, m.sesion_id, m.usd, m.moneda, m.amount);
        if (credito)
            conn.execute("UPDATE cuenta_por_cobrar SET cuenta_saldo = 0, estado = 'Anulada' WHERE venta_codigo = %s",
                         {code});
        cash_back = round_to(cash_back, 2);
        if (cash_back != 0)
            add_register_cash(conn, -cash_back, caja_id);

        Rows lines = conn.execute("SELECT producto_id, venta_detalle_cantidad FROM venta_detalle "
                                  "WHERE venta_codigo = %s ORDER BY producto_id, detalle_id",
                                  {code})
                         .fetchall();
        for (const Row& line : lines) {
            conn.execute("UPDATE producto SET producto_stock_total = ROUND(producto_stock_total + %s, 3) "
                         "WHERE producto_id = %s",
                         {line["venta_detalle_cantidad"], line["producto_id"]});
            if (!line["producto_id"].is_null())
                write_stock_movement(conn, line["producto_id"].as_int(), movement_type::SALE_VOID,
                                     line["venta_detalle_cantidad"].as_double(), {code, usuario_id, motivo});
        }

        // The deposit is closed, not erased: what was already handed over stays on record.
        conn.execute("UPDATE licoreria_deposito SET deposito_estado = 'anulado' WHERE venta_codigo = %s", {code});
        const std::string voided_at = now_local("%Y-%m-%d %H:%M:%S");
        conn.execute("UPDATE venta SET venta_estado = 'anulada', venta_anulacion_motivo = %s, "
                     "venta_anulacion_fecha = %s, venta_anulacion_usuario_id = %s, venta_anulacion_sesion_id = %s "
                     "WHERE venta_id = %s",
                     {motivo, voided_at, usuario_id, Value(booked), venta_id});
        // The void is a tax document of its own: the sale's figures with the opposite sign.
        insert_void_tax_document(conn, code, voided_at.substr(0, 10), voided_at.substr(11, 8));
        tx.commit();
        std::string message = "Venta " + code + " anulada. Saldo reintegrado: " + two_decimals(cash_back);
        if (!other.empty()) {
            double sum = 0;
            std::string detail;
            for (const auto& [m, a] : other) {
                sum += a;
                detail += (detail.empty() ? "" : ", ") + m + " " + two_decimals(a);
            }
            message += " (efectivo sacado de la caja). Pagado por otros métodos, a devolver por la misma vía: " +
                       two_decimals(sum) + " (" + detail + ")";
        }
        return Result::success(message);
    } catch (const std::exception& e) {
        rethrow_if_retrying(e);
        logger_.error(std::string("Error al anular venta: ") + e.what());
        return Result::failure(fault_message(e));
    }
}

}  // namespace vendara
