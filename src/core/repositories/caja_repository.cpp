#include "repositories/caja_repository.h"

#include <cmath>
#include <cstdio>

#include "db/fault.h"
#include "db/transaction.h"
#include "util/cash_rule.h"
#include "util/money.h"

namespace vendara {

void lock_register_row(UniversalConnection& conn) {
    if (conn.engine() == "mysql") conn.execute("SELECT caja_id FROM caja WHERE caja_id = 1 FOR UPDATE");
}

void add_to_drawer(UniversalConnection& conn, int64_t sesion_id, double usd, const std::string& moneda, double amount) {
    const char* column = moneda == "VES" ? "efectivo_bs" : "efectivo_usd";
    conn.execute(std::string("UPDATE sesion_caja SET monto_sistema = ROUND(monto_sistema + %s, 2), ") + column +
                     " = ROUND(COALESCE(" + column + ", 0) + %s, 2) WHERE sesion_id = %s",
                 {round_to(usd, 2), round_to(amount, 2), sesion_id});
}

std::string method_currency(UniversalConnection& conn, const std::string& metodo_nombre) {
    auto row = conn.execute("SELECT metodo_pago_moneda FROM metodo_pago WHERE metodo_pago_nombre = %s "
                            "ORDER BY metodo_pago_id LIMIT 1",
                            {metodo_nombre})
                   .fetchone();
    return row && !(*row)[0].is_null() && (*row)[0].as_text() == "VES" ? "VES" : "USD";
}

double current_rate(UniversalConnection& conn) {
    auto row = conn.execute("SELECT tasa FROM tasa_dia ORDER BY id DESC LIMIT 1").fetchone();
    double rate = row && !(*row)[0].is_null() ? (*row)[0].as_double() : 1.0;
    return std::isfinite(rate) && rate > 0 ? round_to(rate, 2) : 1.0;
}

std::optional<std::string> session_refusal(UniversalConnection& conn, int64_t sesion_id,
                                           std::optional<int64_t> usuario_id) {
    const std::string name = "La sesión de caja " + std::to_string(sesion_id);
    auto row = conn.execute("SELECT usuario_id, estado FROM sesion_caja WHERE sesion_id = %s", {sesion_id}).fetchone();
    if (!row) return name + " no existe.";
    if ((*row)[1].is_null() || (*row)[1].as_text() != "abierta") return name + " está cerrada.";
    if (usuario_id && ((*row)[0].is_null() || (*row)[0].as_int() != *usuario_id))
        return name + " pertenece a otro usuario.";
    return std::nullopt;
}

std::optional<CajaSesionRow> CajaRepository::get_caja_abierta(int64_t usuario_id) {
    auto conn = get_connection();
    auto row = conn.execute(
                       "SELECT sesion_id, usuario_id, fecha_apertura, fecha_cierre, monto_inicial, monto_sistema, "
                       "monto_real, estado FROM sesion_caja WHERE usuario_id = %s AND estado = 'abierta' "
                       "ORDER BY sesion_id DESC LIMIT 1",
                       {usuario_id})
                   .fetchone();
    if (!row) return std::nullopt;
    const Row& r = *row;
    CajaSesionRow s;
    s.sesion_id = r[0].as_int();
    s.usuario_id = r[1].as_int();
    s.fecha_apertura = r[2].as_text();
    if (!r[3].is_null()) s.fecha_cierre = r[3].as_text();
    s.monto_inicial = r[4].as_double();
    s.monto_sistema = r[5].as_double();
    s.monto_real = r[6].as_double();
    s.estado = r[7].as_text();
    return s;
}

Result CajaRepository::abrir_caja(int64_t usuario_id, double monto_inicial) {
    return abrir_caja_monedas(usuario_id, monto_inicial, 0, 1);
}

Result CajaRepository::abrir_caja_monedas(int64_t usuario_id, double monto_usd, double monto_bs, double tasa) {
    if (!std::isfinite(monto_usd) || !std::isfinite(monto_bs) || !std::isfinite(tasa) || tasa <= 0)
        return Result::failure("Valor numérico no válido");
    const double usd = round_to(monto_usd, 2), bs = round_to(monto_bs, 2);
    const double monto = round_to(usd + bs / tasa, 2);
    try {
        auto conn = get_connection();
        Transaction tx(conn);
        lock_register_row(conn);
        if (!conn.execute("SELECT usuario_id FROM usuario WHERE usuario_id = %s", {usuario_id}).fetchone())
            return Result::failure("El usuario " + std::to_string(usuario_id) + " no existe.");
        // Checked under the lock, so two windows of the same user cannot both open one.
        auto open = conn.execute("SELECT sesion_id FROM sesion_caja WHERE usuario_id = %s AND estado = 'abierta'",
                                 {usuario_id})
                        .fetchone();
        if (open) return Result::failure("Ya tienes una sesión de caja abierta");
        conn.execute(
            "INSERT INTO sesion_caja (usuario_id, monto_inicial, monto_sistema, estado, efectivo_usd, efectivo_bs, "
            "monto_inicial_bs) VALUES (%s, %s, %s, 'abierta', %s, %s, %s)",
            {usuario_id, monto, monto, usd, bs, bs});
        conn.execute("UPDATE caja SET caja_efectivo = ROUND(caja_efectivo + %s, 2) WHERE caja_id = 1", {monto});
        tx.commit();
        return Result::success("Caja abierta correctamente");
    } catch (const std::exception& e) {
        logger_.error(std::string("Error al abrir caja: ") + e.what());
        return Result::failure(fault_message(e));
    }
}

Result CajaRepository::cerrar_caja(int64_t sesion_id, double monto_real) {
    if (!std::isfinite(monto_real)) return Result::failure("Valor numérico no válido");
    double real = round_to(monto_real, 2);
    try {
        auto conn = get_connection();
        Transaction tx(conn);
        lock_register_row(conn);
        auto row = conn.execute("SELECT monto_sistema, monto_inicial, estado FROM sesion_caja WHERE sesion_id = %s",
                                {sesion_id})
                       .fetchone();
        if (!row) return Result::failure("Sesión no encontrada");
        // A second close (another window of the same session) would take the counted cash
        // out of the register twice.
        if ((*row)[2].as_text() == "cerrada") return Result::failure("La sesión de caja ya está cerrada");
        double diff = round_to(real - (*row)[0].as_double(), 2) + 0.0;
        conn.execute(
            "UPDATE sesion_caja SET estado = 'cerrada', fecha_cierre = CURRENT_TIMESTAMP, monto_real = %s, "
            "diferencia = %s WHERE sesion_id = %s",
            {real, diff, sesion_id});
        conn.execute("UPDATE caja SET caja_efectivo = ROUND(caja_efectivo - %s, 2) WHERE caja_id = 1", {real});
        tx.commit();
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.2f", diff);
        return Result::success(std::string("Caja cerrada. Diferencia: $") + buf);
    } catch (const std::exception& e) {
        logger_.error(std::string("Error al cerrar caja: ") + e.what());
        return Result::failure(fault_message(e));
    }
}

Result CajaRepository::cerrar_caja_monedas(int64_t sesion_id, double contado_usd, double contado_bs, double tasa) {
    if (!std::isfinite(contado_usd) || !std::isfinite(contado_bs) || !std::isfinite(tasa) || tasa <= 0)
        return Result::failure("Valor numérico no válido");
    const double usd = round_to(contado_usd, 2), bs = round_to(contado_bs, 2);
    try {
        auto conn = get_connection();
        Transaction tx(conn);
        lock_register_row(conn);
        auto row = conn.execute("SELECT monto_sistema, efectivo_usd, efectivo_bs, estado FROM sesion_caja "
                                "WHERE sesion_id = %s",
                                {sesion_id})
                       .fetchone();
        if (!row) return Result::failure("Sesión no encontrada");
        if ((*row)[3].as_text() == "cerrada") return Result::failure("La sesión de caja ya está cerrada");
        auto num = [](const Value& v) { return v.is_null() ? 0.0 : v.as_double(); };
        const double sistema = num((*row)[0]), esperado_usd = num((*row)[1]), esperado_bs = num((*row)[2]);
        const double dif_usd = round_to(usd - esperado_usd, 2) + 0.0;
        const double dif_bs = round_to(bs - esperado_bs, 2) + 0.0;
        // Each currency against its own expected cash, so a rate that moved during the shift
        // makes no false difference; the equivalent values only the bolívares' difference.
        const double diff = round_to(dif_usd + dif_bs / tasa, 2) + 0.0;
        const double real = round_to(sistema + diff, 2);
        conn.execute(
            "UPDATE sesion_caja SET estado = 'cerrada', fecha_cierre = CURRENT_TIMESTAMP, monto_real = %s, "
            "diferencia = %s, real_usd = %s, real_bs = %s WHERE sesion_id = %s",
            {real, diff, usd, bs, sesion_id});
        conn.execute("UPDATE caja SET caja_efectivo = ROUND(caja_efectivo - %s, 2) WHERE caja_id = 1", {real});
        tx.commit();
        char buf[96];
        std::snprintf(buf, sizeof buf, "%.2f", dif_usd);
        std::string message = std::string("Caja cerrada. Diferencia: $") + buf;
        if (esperado_bs != 0 || bs != 0) {
            std::snprintf(buf, sizeof buf, "%.2f", dif_bs);
            message += std::string(" / Bs ") + buf;
        }
        return Result::success(message);
    } catch (const std::exception& e) {
        logger_.error(std::string("Error al cerrar caja: ") + e.what());
        return Result::failure(fault_message(e));
    }
}

double CajaRepository::get_caja_total(int64_t sesion_id) {
    auto conn = get_connection();
    auto row = conn.execute("SELECT monto_sistema FROM sesion_caja WHERE sesion_id = %s", {sesion_id}).fetchone();
    return row ? (*row)[0].as_double() : 0.0;
}

}  // namespace vendara

namespace vendara {

std::optional<SessionSummary> CajaRepository::get_resumen_sesion(int64_t sesion_id) {
    auto conn = get_connection();
    auto row = conn.execute("SELECT monto_inicial, monto_inicial_bs, monto_sistema, efectivo_usd, efectivo_bs "
                            "FROM sesion_caja WHERE sesion_id = %s",
                            {sesion_id})
                   .fetchone();
    if (!row) return std::nullopt;
    auto num = [](const Value& v) { return v.is_null() ? 0.0 : v.as_double(); };
    SessionSummary out;
    out.monto_inicial = num((*row)[0]);
    out.monto_inicial_bs = num((*row)[1]);
    out.monto_sistema = num((*row)[2]);
    out.efectivo_usd = num((*row)[3]);
    out.efectivo_bs = num((*row)[4]);

    auto add = [&](std::vector<MethodTotal>& list, const std::string& metodo, const std::string& moneda, double usd,
                   double monto, int64_t n) {
        for (MethodTotal& m : list)
            if (m.metodo == metodo && m.moneda == moneda) {
                m.monto_usd = round_to(m.monto_usd + usd, 2);
                m.monto = round_to(m.monto + monto, 2);
                m.pagos += n;
                return;
            }
        list.push_back({metodo, moneda, is_cash_method(metodo), round_to(usd, 2), round_to(monto, 2), n});
    };
    for (const Row& r : conn.execute("SELECT p.metodo_pago_nombre, p.pago_moneda, p.pago_cambio, "
                                     "SUM(p.pago_monto_usd), SUM(p.pago_monto), COUNT(*) FROM venta_pago p "
                                     "JOIN venta v ON v.venta_codigo = p.venta_codigo WHERE v.sesion_id = %s "
                                     "GROUP BY p.metodo_pago_nombre, p.pago_moneda, p.pago_cambio "
                                     "ORDER BY MIN(p.pago_id)",
                                     {sesion_id})
                             .fetchall()) {
        std::string metodo = r[0].as_text();
        if (r[2].as_int() != 0) metodo = "Vuelto (" + metodo + ")";
        add(out.ventas, metodo, r[1].as_text(), r[3].as_double(), r[4].as_double(), r[5].as_int());
    }
    // Cash sales recorded before tenders were kept went whole into the drawer.
    auto legacy = conn.execute("SELECT COALESCE(SUM(v.venta_total), 0), COUNT(*) FROM venta v WHERE v.sesion_id = %s "
                               "AND v.venta_tipo = 'Contado' AND NOT EXISTS (SELECT 1 FROM venta_pago p "
                               "WHERE p.venta_codigo = v.venta_codigo)",
                               {sesion_id})
                      .fetchone();
    if (legacy && (*legacy)[1].as_int() > 0)
        add(out.ventas, "Efectivo", "USD", (*legacy)[0].as_double(), (*legacy)[0].as_double(), (*legacy)[1].as_int());
    for (const Row& r : conn.execute("SELECT pago_metodo, pago_moneda, SUM(pago_monto), "
                                     "SUM(COALESCE(pago_monto_moneda, pago_monto)), COUNT(*) "
                                     "FROM cuenta_por_cobrar_pago WHERE sesion_id = %s "
                                     "GROUP BY pago_metodo, pago_moneda ORDER BY MIN(pago_id)",
                                     {sesion_id})
                             .fetchall())
        add(out.abonos, r[0].is_null() ? "Efectivo" : r[0].as_text(), r[1].is_null() ? "USD" : r[1].as_text(),
            r[2].as_double(), r[3].as_double(), r[4].as_int());
    for (const Row& r : conn.execute("SELECT venta_tipo, COUNT(*), COALESCE(SUM(venta_total), 0), "
                                     "COALESCE(SUM(venta_igtf), 0) FROM venta WHERE sesion_id = %s GROUP BY venta_tipo",
                                     {sesion_id})
                             .fetchall()) {
        if (r[0].as_text() == "Crédito") {
            out.ventas_credito = r[1].as_int();
            out.total_credito = round_to(r[2].as_double(), 2);
        } else {
            out.ventas_contado += r[1].as_int();
            out.total_contado = round_to(out.total_contado + r[2].as_double(), 2);
        }
        out.igtf = round_to(out.igtf + r[3].as_double(), 2);
    }
    return out;
}

}  // namespace vendara
