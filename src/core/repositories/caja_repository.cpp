#include "repositories/caja_repository.h"

#include <cmath>
#include <cstdio>

#include "util/money.h"

namespace vendara {

void lock_register_row(UniversalConnection& conn) {
    if (conn.engine() == "mysql") conn.execute("SELECT caja_id FROM caja WHERE caja_id = 1 FOR UPDATE");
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
    if (!std::isfinite(monto_inicial)) return Result::failure("Valor numérico no válido");
    double monto = round_to(monto_inicial, 2);
    try {
        auto conn = get_connection();
        conn.execute("BEGIN TRANSACTION");
        lock_register_row(conn);
        // Checked under the lock, so two windows of the same user cannot both open one.
        auto open = conn.execute("SELECT sesion_id FROM sesion_caja WHERE usuario_id = %s AND estado = 'abierta'",
                                 {usuario_id})
                        .fetchone();
        if (open) return Result::failure("Ya tienes una sesión de caja abierta");
        conn.execute(
            "INSERT INTO sesion_caja (usuario_id, monto_inicial, monto_sistema, estado) VALUES (%s, %s, %s, 'abierta')",
            {usuario_id, monto, monto});
        conn.execute("UPDATE caja SET caja_efectivo = ROUND(caja_efectivo + %s, 2) WHERE caja_id = 1", {monto});
        conn.commit();
        return Result::success("Caja abierta correctamente");
    } catch (const std::exception& e) {
        logger_.error(std::string("Error al abrir caja: ") + e.what());
        return Result::failure(e.what());
    }
}

Result CajaRepository::cerrar_caja(int64_t sesion_id, double monto_real) {
    if (!std::isfinite(monto_real)) return Result::failure("Valor numérico no válido");
    double real = round_to(monto_real, 2);
    try {
        auto conn = get_connection();
        conn.execute("BEGIN TRANSACTION");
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
        conn.commit();
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.2f", diff);
        return Result::success(std::string("Caja cerrada. Diferencia: $") + buf);
    } catch (const std::exception& e) {
        logger_.error(std::string("Error al cerrar caja: ") + e.what());
        return Result::failure(e.what());
    }
}

double CajaRepository::get_caja_total(int64_t sesion_id) {
    auto conn = get_connection();
    auto row = conn.execute("SELECT monto_sistema FROM sesion_caja WHERE sesion_id = %s", {sesion_id}).fetchone();
    return row ? (*row)[0].as_double() : 0.0;
}

}  // namespace vendara
