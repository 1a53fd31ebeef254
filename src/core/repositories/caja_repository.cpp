/*
 * Runs the cash sessions: opening, closing with a count, and reporting what a session took in.
 * Opening and closing each use one transaction that first locks the register, then checks the
 * session's state, writes the session and books the cash as a register movement. A closing
 * compares the count with the drawer totals kept on the session row, takes sales and payments from
 * session_summary, and saves the result as a snapshot that read_closure returns later. The free
 * functions work on a connection passed in, so they can join a caller's transaction and see its
 * uncommitted writes.
 */
#include "repositories/caja_repository.h"

#include <cmath>
#include <cstdio>

#include "db/fault.h"
#include "db/retry.h"
#include "db/transaction.h"
#include "util/cash_rule.h"
#include "util/clock.h"
#include "util/money.h"

namespace vendara {

// Must run inside a transaction, before the reads it protects. The same row, register 1, is locked
// whichever session is involved, so openings and closings wait for one another. Other engines get
// no statement here.
void lock_register_row(UniversalConnection& conn) {
    if (conn.engine() == "mysql") conn.execute("SELECT caja_id FROM caja WHERE caja_id = 1 FOR UPDATE");
}

void add_to_drawer(UniversalConnection& conn, int64_t sesion_id, double usd, const std::string& moneda, double amount) {
    // The column name is joined into the SQL because a placeholder can carry only a value; it
    // comes from these two literals, never from `moneda` itself. Any currency other than "VES"
    // counts as dollars.
    const char* column = moneda == "VES" ? "efectivo_bs" : "efectivo_usd";
    // Two totals move together: monto_sistema in dollars, and the drawer of the currency in its
    // own units. With usd 10 and amount 400 in VES, monto_sistema grows by 10 and efectivo_bs by
    // 400. A null drawer counts as 0, while monto_sistema is added to as it stands.
    conn.execute(std::string("UPDATE sesion_caja SET monto_sistema = ROUND(monto_sistema + %s, 2), ") + column +
                     " = ROUND(COALESCE(" + column + ", 0) + %s, 2) WHERE sesion_id = %s",
                 {round_to(usd, 2), round_to(amount, 2), sesion_id});
}

// Appends a signed movement and leaves the `caja` row alone; register_cash adds the movements up.
// Cash that leaves is passed as a negative amount.
void add_register_cash(UniversalConnection& conn, double usd, int64_t caja_id) {
    conn.execute("INSERT INTO caja_movimiento (caja_id, movimiento_monto) VALUES (%s, %s)", {caja_id, round_to(usd, 2)});
}

double register_cash(UniversalConnection& conn, int64_t caja_id) {
    // The balance is the amount on the `caja` row plus the sum of its movements: 100 with
    // movements of +50 and -30 gives 120. A missing register or one without movements contributes
    // 0 instead of making the sum null.
    auto row = conn.execute("SELECT ROUND(COALESCE((SELECT caja_efectivo FROM caja WHERE caja_id = %s), 0) + "
                            "COALESCE((SELECT SUM(movimiento_monto) FROM caja_movimiento WHERE caja_id = %s), 0), 2)",
                            {caja_id, caja_id})
                   .fetchone();
    return row && !(*row)[0].is_null() ? (*row)[0].as_double() : 0.0;
}

std::string method_currency(UniversalConnection& conn, const std::string& metodo_nombre) {
    // Names may repeat, so the method with the lowest id decides. An unknown name, a null currency
    // or anything but "VES" gives "USD".
    auto row = conn.execute("SELECT metodo_pago_moneda FROM metodo_pago WHERE metodo_pago_nombre = %s "
                            "ORDER BY metodo_pago_id LIMIT 1",
                            {metodo_nombre})
                   .fetchone();
    return row && !(*row)[0].is_null() && (*row)[0].as_text() == "VES" ? "VES" : "USD";
}

double current_rate(UniversalConnection& conn) {
    // The latest rate is the row with the highest id. With no row, or a null, non-finite or
    // non-positive rate, 1.0 is used, so callers that divide do not get such a value.
    auto row = conn.execute("SELECT tasa FROM tasa_dia ORDER BY id DESC LIMIT 1").fetchone();
    double rate = row && !(*row)[0].is_null() ? (*row)[0].as_double() : 1.0;
    return std::isfinite(rate) && rate > 0 ? round_to(rate, 2) : 1.0;
}

std::optional<std::string> session_refusal(UniversalConnection& conn, int64_t sesion_id,
                                           std::optional<int64_t> usuario_id) {
    // Gives the reason a session cannot be used, or nothing when it can. The tests go from
    // existence to state to owner, so a closed session of another user is reported as closed.
    // Without usuario_id the owner is not checked; with it, a session that has no owner is refused
    // too.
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
    // If a user has several open sessions, the newest wins. Errors are not caught here, so "no
    // open session" and a failed query stay distinct for the caller.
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
    // An amount in dollars alone: with 0 bolívares the rate has no effect, but it must be above 0
    // to pass the check, hence 1.
    return abrir_caja_monedas(usuario_id, monto_inicial, 0, 1);
}

Result CajaRepository::abrir_caja_monedas(int64_t usuario_id, double monto_usd, double monto_bs, double tasa) {
    // Rejects bad numbers before any connection is taken. The rate is a divisor below, so 0 must
    // not get through.
    if (!std::isfinite(monto_usd) || !std::isfinite(monto_bs) || !std::isfinite(tasa) || tasa <= 0)
        return Result::failure("Valor numérico no válido");
    const double usd = round_to(monto_usd, 2), bs = round_to(monto_bs, 2);
    // The opening float as a single dollar figure: 100 dollars and 400 bolívares at a rate of 40
    // give 100 + 10 = 110.
    const double monto = round_to(usd + bs / tasa, 2);
    try {
        auto conn = get_connection();
        Transaction tx(conn);
        // Has to precede the check for an open session; taken after it, two openings could both
        // find none.
        lock_register_row(conn);
        if (!conn.execute("SELECT usuario_id FROM usuario WHERE usuario_id = %s", {usuario_id}).fetchone())
            return Result::failure("El usuario " + std::to_string(usuario_id) + " no existe.");
        // Checked under the lock, so two windows of the same user cannot both open one.
        auto open = conn.execute("SELECT sesion_id FROM sesion_caja WHERE usuario_id = %s AND estado = 'abierta'",
                                 {usuario_id})
                        .fetchone();
        if (open) return Result::failure("Ya tienes una sesión de caja abierta");
        // monto_sistema starts equal to the opening amount, and the two drawers start at what was
        // put in each, so the expected cash already includes the float when the session is closed.
        conn.execute(
            "INSERT INTO sesion_caja (usuario_id, monto_inicial, monto_sistema, estado, efectivo_usd, efectivo_bs, "
            "monto_inicial_bs, fecha_apertura, fechas_locales) VALUES (%s, %s, %s, 'abierta', %s, %s, %s, %s, 1)",
            {usuario_id, monto, monto, usd, bs, bs, now_local(SESSION_TIME_FORMAT)});
        // Books the float into the register in the same transaction as the session. The closing
        // takes the counted amount, float included, out again.
        add_register_cash(conn, monto);
        tx.commit();
        return Result::success("Caja abierta correctamente");
    } catch (const std::exception& e) {
        // Placed first in the handler: an error it rethrows is neither logged here nor turned into
        // a Result.
        rethrow_if_retrying(e);
        logger_.error(std::string("Error al abrir caja: ") + e.what());
        return Result::failure(fault_message(e));
    }
}

ResultOf<CashClosure> CajaRepository::cerrar_caja(int64_t sesion_id, double monto_real) {
    if (!std::isfinite(monto_real)) return ResultOf<CashClosure>::failure("Valor numérico no válido");
    // One count in dollars with no split by currency. The rate of 1 only fills the parameter,
    // since work_out_closure records a rate of 0 for this kind of closing.
    return close_session(sesion_id, monto_real, 0, 1, false);
}

ResultOf<CashClosure> CajaRepository::cerrar_caja_monedas(int64_t sesion_id, double contado_usd, double contado_bs,
                                                          double tasa) {
    if (!std::isfinite(contado_usd) || !std::isfinite(contado_bs) || !std::isfinite(tasa) || tasa <= 0)
        return ResultOf<CashClosure>::failure("Valor numérico no válido");
    return close_session(sesion_id, contado_usd, contado_bs, tasa, true);
}

namespace {

// The method lines, counts and IGTF of a closure, as the session's books give them.
void take_books(CashClosure& c, const SessionSummary& s) {
    c.ventas = s.ventas;
    c.abonos = s.abonos;
    c.reembolsos = s.reembolsos;
    c.ventas_contado = s.ventas_contado;
    c.total_contado = s.total_contado;
    c.ventas_credito = s.ventas_credito;
    c.total_credito = s.total_credito;
    c.igtf = s.igtf;
}

// Reads a null amount as 0.
double num(const Value& v) { return v.is_null() ? 0.0 : v.as_double(); }

// The closure a count would give, from the session's drawer and books as they stand on `conn`;
// none when there is no such session. `estado` receives the session's state.
std::optional<CashClosure> work_out_closure(UniversalConnection& conn, int64_t sesion_id, double contado_usd,
                                            double contado_bs, double tasa, bool por_moneda, std::string& estado) {
    auto row = conn.execute("SELECT usuario_id, fecha_apertura, monto_inicial, monto_inicial_bs, monto_sistema, "
                            "efectivo_usd, efectivo_bs, estado FROM sesion_caja WHERE sesion_id = %s",
                            {sesion_id})
                   .fetchone();
    if (!row) return std::nullopt;
    const Row& r = *row;
    // Handed back without judging it: close_session refuses a closed session, while preview_cierre
    // ignores the state and works out the figures anyway.
    estado = r[7].as_text();
    CashClosure c;
    c.sesion_id = sesion_id;
    c.usuario_id = r[0].is_null() ? 0 : r[0].as_int();
    c.apertura = r[1].is_null() ? "" : r[1].as_text();
    c.monto_inicial = num(r[2]);
    c.monto_inicial_bs = num(r[3]);
    // Adding 0.0 turns a negative zero into plain zero, so an amount that rounds to nothing is not
    // printed as "-0.00".
    c.esperado = round_to(num(r[4]), 2) + 0.0;
    c.esperado_usd = round_to(num(r[5]), 2) + 0.0;
    c.esperado_bs = round_to(num(r[6]), 2) + 0.0;
    c.tasa = por_moneda ? tasa : 0.0;
    c.por_moneda = por_moneda;
    // Needs the expected amounts, the rate and por_moneda already set in `c`; the counted amounts
    // and the differences that close_session stores come from this call.
    count_closure(c, contado_usd, contado_bs);
    // Uses the same connection, so during a closing the books are read within its transaction.
    if (auto s = session_summary(conn, sesion_id)) take_books(c, *s);
    return c;
}

std::string closing_message(const CashClosure& c) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.2f", c.diferencia_usd);
    std::string message = std::string("Caja cerrada. Diferencia: $") + buf;
    // The bolívar part appears only for a count by currency in which bolívares were expected or
    // counted. With both at 0 the message ends after the dollars; otherwise it reads like "Caja
    // cerrada. Diferencia: $-1.50 / Bs 20.00".
    if (c.por_moneda && (c.esperado_bs != 0 || c.contado_bs != 0)) {
        std::snprintf(buf, sizeof buf, "%.2f", c.diferencia_bs);
        message += std::string(" / Bs ") + buf;
    }
    return message;
}

}  // namespace

ResultOf<CashClosure> CajaRepository::close_session(int64_t sesion_id, double contado_usd, double contado_bs,
                                                    double tasa, bool por_moneda) {
    try {
        auto conn = get_connection();
        Transaction tx(conn);
        // Comes before the state is read, so that a second closing waits on MySQL and then finds
        // the session already 'cerrada'.
        lock_register_row(conn);
        std::string estado;
        std::optional<CashClosure> c = work_out_closure(conn, sesion_id, contado_usd, contado_bs, tasa, por_moneda, estado);
        if (!c) return ResultOf<CashClosure>::failure("Sesión no encontrada");
        // A second close (another window of the same session) would take the counted cash
        // out of the register twice.
        if (estado == "cerrada") return ResultOf<CashClosure>::failure("La sesión de caja ya está cerrada");
        // Taken once and written to both tables, so the session row and its closure carry the same
        // time.
        c->cierre = now_local(SESSION_TIME_FORMAT);
        // monto_real / diferencia / real_usd / real_bs stay for older readers of the session row.
        if (por_moneda)
            conn.execute("UPDATE sesion_caja SET estado = 'cerrada', fecha_cierre = %s, monto_real = %s, "
                         "diferencia = %s, real_usd = %s, real_bs = %s WHERE sesion_id = %s",
                         {c->cierre, c->contado, c->diferencia, c->contado_usd, c->contado_bs, sesion_id});
        else
            conn.execute("UPDATE sesion_caja SET estado = 'cerrada', fecha_cierre = %s, monto_real = %s, "
                         "diferencia = %s WHERE sesion_id = %s",
                         {c->cierre, c->contado, c->diferencia, sesion_id});
        // A snapshot of every figure, so a later reading does not depend on working them out
        // again. The final 1 is metodos_guardados, which tells read_closure that the method lines
        // were saved too.
        conn.execute(
            "INSERT INTO cierre_caja (sesion_id, fecha_cierre, tasa, por_moneda, monto_inicial, monto_inicial_bs, "
            "esperado_usd, esperado_bs, contado_usd, contado_bs, diferencia_usd, diferencia_bs, esperado, contado, "
            "diferencia, ventas_contado, total_contado, ventas_credito, total_credito, igtf, metodos_guardados) "
            "VALUES (%s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, 1)",
            {sesion_id, c->cierre, c->tasa, c->por_moneda ? 1 : 0, c->monto_inicial, c->monto_inicial_bs,
             c->esperado_usd, c->esperado_bs, c->contado_usd, c->contado_bs, c->diferencia_usd, c->diferencia_bs,
             c->esperado, c->contado, c->diferencia, c->ventas_contado, c->total_contado, c->ventas_credito,
             c->total_credito, c->igtf});
        // The numbering runs on through the three groups: two sale lines and one payment line get
        // 1, 2 and 3. read_closure sorts by it, which keeps the order within each group.
        int orden = 0;
        auto lines = [&](const char* grupo, const std::vector<MethodTotal>& list) {
            for (const MethodTotal& m : list)
                conn.execute("INSERT INTO cierre_caja_metodo (sesion_id, grupo, orden, metodo, moneda, efectivo, "
                             "monto_usd, monto, pagos) VALUES (%s, %s, %s, %s, %s, %s, %s, %s, %s)",
                             {sesion_id, std::string(grupo), ++orden, m.metodo, m.moneda, m.efectivo ? 1 : 0,
                              round_to(m.monto_usd, 2), round_to(m.monto, 2), m.pagos});
        };
        lines("venta", c->ventas);
        lines("abono", c->abonos);
        lines("reembolso", c->reembolsos);
        // The whole counted amount leaves the register, not the expected one. A session opened
        // with 110 and counted at 150 adds +110 and then -150 in these two steps; what sales put
        // in between comes from other movements.
        add_register_cash(conn, -c->contado);
        // What is handed back is what was written, read again inside the same transaction.
        std::optional<CashClosure> stored = read_closure(conn, sesion_id);
        tx.commit();
        if (!stored) return ResultOf<CashClosure>::failure("No se pudo leer el cierre guardado");
        return ResultOf<CashClosure>::success(*stored, closing_message(*stored));
    } catch (const std::exception& e) {
        rethrow_if_retrying(e);
        logger_.error(std::string("Error al cerrar caja: ") + e.what());
        return ResultOf<CashClosure>::failure(fault_message(e));
    }
}

std::optional<CashClosure> CajaRepository::preview_cierre(int64_t sesion_id, double contado_usd, double contado_bs,
                                                          double tasa, bool por_moneda) {
    // An invalid number gives the same empty answer as an unknown session. The rate must be above
    // 0 even when por_moneda is false.
    if (!std::isfinite(contado_usd) || !std::isfinite(contado_bs) || !std::isfinite(tasa) || tasa <= 0)
        return std::nullopt;
    // No transaction, lock or write: the figures are those of this moment, and a sale made
    // afterwards can change what the real closing gives. Database errors reach the caller.
    auto conn = get_connection();
    std::string estado;
    return work_out_closure(conn, sesion_id, contado_usd, contado_bs, tasa, por_moneda, estado);
}

std::optional<CashClosure> CajaRepository::get_cierre(int64_t sesion_id) {
    auto conn = get_connection();
    return read_closure(conn, sesion_id);
}

std::optional<CashClosure> read_closure(UniversalConnection& conn, int64_t sesion_id) {
    // The user and the opening time are not kept in cierre_caja, hence the join with the session.
    // A session that was never closed has no row here and gives nothing.
    auto row = conn.execute(
                       "SELECT s.usuario_id, s.fecha_apertura, c.fecha_cierre, c.tasa, c.por_moneda, c.monto_inicial, "
                       "c.monto_inicial_bs, c.esperado_usd, c.esperado_bs, c.contado_usd, c.contado_bs, "
                       "c.diferencia_usd, c.diferencia_bs, c.esperado, c.contado, c.diferencia, c.ventas_contado, "
                       "c.total_contado, c.ventas_credito, c.total_credito, c.igtf, c.metodos_guardados "
                       "FROM cierre_caja c JOIN sesion_caja s ON s.sesion_id = c.sesion_id WHERE c.sesion_id = %s",
                       {sesion_id})
                   .fetchone();
    if (!row) return std::nullopt;
    const Row& r = *row;
    auto integer = [](const Value& v) { return v.is_null() ? int64_t(0) : v.as_int(); };
    auto text = [](const Value& v) { return v.is_null() ? std::string() : v.as_text(); };
    CashClosure c;
    c.sesion_id = sesion_id;
    c.usuario_id = integer(r[0]);
    c.apertura = text(r[1]);
    c.cierre = text(r[2]);
    c.tasa = num(r[3]);
    c.por_moneda = integer(r[4]) != 0;
    c.monto_inicial = num(r[5]);
    c.monto_inicial_bs = num(r[6]);
    c.esperado_usd = num(r[7]);
    c.esperado_bs = num(r[8]);
    c.contado_usd = num(r[9]);
    c.contado_bs = num(r[10]);
    // Clears a negative zero in the stored differences, as work_out_closure does for the expected
    // amounts.
    c.diferencia_usd = num(r[11]) + 0.0;
    c.diferencia_bs = num(r[12]) + 0.0;
    c.esperado = num(r[13]);
    c.contado = num(r[14]);
    c.diferencia = num(r[15]) + 0.0;
    c.ventas_contado = integer(r[16]);
    c.total_contado = num(r[17]);
    c.ventas_credito = integer(r[18]);
    c.total_credito = num(r[19]);
    c.igtf = num(r[20]);
    // A null flag counts as 0 and takes this path as well. The cash figures read above stay as
    // stored, because take_books sets only the books.
    if (integer(r[21]) == 0) {
        // A closure of an earlier version kept its cash figures only: the method lines and the
        // counts of sales are read from the session's books, which closed sessions no longer change.
        if (auto s = session_summary(conn, sesion_id)) take_books(c, *s);
        return c;
    }
    // Ordered by the running number from close_session, with linea_id to settle equal numbers.
    for (const Row& m : conn.execute("SELECT grupo, metodo, moneda, efectivo, monto_usd, monto, pagos FROM "
                                     "cierre_caja_metodo WHERE sesion_id = %s ORDER BY orden, linea_id",
                                     {sesion_id})
                            .fetchall()) {
        // A line saved without a currency is read as dollars.
        MethodTotal t{text(m[1]), text(m[2]).empty() ? "USD" : text(m[2]), integer(m[3]) != 0, num(m[4]), num(m[5]),
                      integer(m[6])};
        // Must match the group names close_session writes. A name that is neither "abono" nor
        // "reembolso" lands among the sales.
        const std::string grupo = text(m[0]);
        if (grupo == "abono") c.abonos.push_back(t);
        else if (grupo == "reembolso") c.reembolsos.push_back(t);
        else c.ventas.push_back(t);
    }
    return c;
}

double CajaRepository::get_efectivo_caja(int64_t caja_id) {
    auto conn = get_connection();
    return register_cash(conn, caja_id);
}

double CajaRepository::get_caja_total(int64_t sesion_id) {
    auto conn = get_connection();
    // The expected dollars of the session, float included. An unknown session gives 0, which looks
    // the same as an empty one.
    auto row = conn.execute("SELECT monto_sistema FROM sesion_caja WHERE sesion_id = %s", {sesion_id}).fetchone();
    return row ? (*row)[0].as_double() : 0.0;
}

}  // namespace vendara

namespace vendara {

std::optional<SessionSummary> CajaRepository::get_resumen_sesion(int64_t sesion_id) {
    auto conn = get_connection();
    return session_summary(conn, sesion_id);
}

std::optional<SessionSummary> session_summary(UniversalConnection& conn, int64_t sesion_id) {
    // The drawer totals come straight from the session row; everything after this is worked out
    // from sales and payments. Sale lines are built from kept tenders, older cash sales and
    // refunds, credit payment lines from returns and payments, and the sale counts come last.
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

    // Merges by method and currency, so different sources can feed one line: "Efectivo" in USD
    // with 50 from 2 payments, plus an older sale of 20, becomes 70 with 3 payments. New lines go
    // at the end, which keeps the order in which methods first appear. Refunds are passed with
    // negative amounts but a positive count.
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
    // A sale voided while its session was open is out of that session (its cash went back out
    // of the same drawer); one voided after its session closed stays in it, so a closed
    // session's figures never change, and comes out of the session the void was booked to as a
    // "Devolución" line.
    const std::string counts_here =
        " AND (COALESCE(v.venta_estado, '') <> 'anulada' OR COALESCE(v.venta_anulacion_sesion_id, 0) <> %s)";
    // The counterpart of counts_here. A sale of session 3 voided in session 5 stays in 3 and is a
    // refund in 5; voided in 3 itself, it is in neither. This fragment holds two placeholders and
    // counts_here holds one, so any query using them must bind the session id to match, in order.
    const std::string refunded_here =
        " v.venta_estado = 'anulada' AND v.venta_anulacion_sesion_id = %s AND COALESCE(v.sesion_id, 0) <> %s";
    for (const Row& r : conn.execute("SELECT p.metodo_pago_nombre, p.pago_moneda, p.pago_cambio, "
                                     "SUM(p.pago_monto_usd), SUM(p.pago_monto), COUNT(*) FROM venta_pago p "
                                     "JOIN venta v ON v.venta_codigo = p.venta_codigo WHERE v.sesion_id = %s" +
                                         counts_here +
                                         " GROUP BY p.metodo_pago_nombre, p.pago_moneda, p.pago_cambio "
                                         "ORDER BY MIN(p.pago_id)",
                                     {sesion_id, sesion_id})
                             .fetchall()) {
        // Change is grouped apart from the payments by pago_cambio and gets its own name, such as
        // "Vuelto (Efectivo)", so it never merges with the method's own line.
        std::string metodo = r[0].as_text();
        if (r[2].as_int() != 0) metodo = "Vuelto (" + metodo + ")";
        add(out.ventas, metodo, r[1].as_text(), r[3].as_double(), r[4].as_double(), r[5].as_int());
    }
    // Cash sales recorded before tenders were kept went whole into the drawer.
    auto legacy = conn.execute("SELECT COALESCE(SUM(v.venta_total), 0), COUNT(*) FROM venta v WHERE v.sesion_id = %s "
                               "AND v.venta_tipo = 'Contado' AND NOT EXISTS (SELECT 1 FROM venta_pago p "
                               "WHERE p.venta_codigo = v.venta_codigo)" + counts_here,
                               {sesion_id, sesion_id})
                      .fetchone();
    // The aggregate gives a row even when no sale matches, so the count decides; without this test
    // an empty "Efectivo" line would appear. The total serves as both amounts because the line is
    // in dollars.
    if (legacy && (*legacy)[1].as_int() > 0)
        add(out.ventas, "Efectivo", "USD", (*legacy)[0].as_double(), (*legacy)[0].as_double(), (*legacy)[1].as_int());
    // Refunds booked here of sales from other (closed) sessions: their tenders, given back.
    for (const Row& r : conn.execute("SELECT p.metodo_pago_nombre, p.pago_moneda, SUM(p.pago_monto_usd), "
                                     "SUM(p.pago_monto), COUNT(*) FROM venta_pago p "
                                     "JOIN venta v ON v.venta_codigo = p.venta_codigo WHERE" + refunded_here +
                                         " GROUP BY p.metodo_pago_nombre, p.pago_moneda ORDER BY MIN(p.pago_id)",
                                     {sesion_id, sesion_id})
                             .fetchall())
        add(out.ventas, "Devolución (" + r[0].as_text() + ")", r[1].as_text(), -r[2].as_double(), -r[3].as_double(),
            r[4].as_int());
    // The refund side of the older cash sales without tenders. refunded_here reads a sale with no
    // session as session 0 and would let it through, so the query excludes those explicitly.
    auto legacy_refund = conn.execute("SELECT COALESCE(SUM(v.venta_total), 0), COUNT(*) FROM venta v WHERE" +
                                          refunded_here +
                                          " AND v.venta_tipo = 'Contado' AND v.sesion_id IS NOT NULL AND NOT EXISTS "
                                          "(SELECT 1 FROM venta_pago p WHERE p.venta_codigo = v.venta_codigo)",
                                      {sesion_id, sesion_id})
                             .fetchone();
    if (legacy_refund && (*legacy_refund)[1].as_int() > 0)
        add(out.ventas, "Devolución (Efectivo)", "USD", -(*legacy_refund)[0].as_double(),
            -(*legacy_refund)[0].as_double(), (*legacy_refund)[1].as_int());
    // Payments taken in other sessions, already closed, given back from this one when their
    // credit sale was voided.
    for (const Row& r : conn.execute("SELECT COALESCE(p.pago_metodo, 'Efectivo'), COALESCE(p.pago_moneda, 'USD'), "
                                     "SUM(p.pago_monto), SUM(COALESCE(p.pago_monto_moneda, p.pago_monto)), COUNT(*) "
                                     "FROM cuenta_por_cobrar_pago p "
                                     "WHERE p.pago_anulado_sesion_id = %s AND p.sesion_id IS NOT NULL AND p.sesion_id <> %s "
                                     "GROUP BY COALESCE(p.pago_metodo, 'Efectivo'), COALESCE(p.pago_moneda, 'USD') "
                                     "ORDER BY MIN(p.pago_id)",
                                     {sesion_id, sesion_id})
                             .fetchall())
        add(out.abonos, "Devolución (" + r[0].as_text() + ")", r[1].as_text(), -r[2].as_double(), -r[3].as_double(),
            r[4].as_int());
    // A payment given back by this same session (its sale voided while it was open) is out of it.
    for (const Row& r : conn.execute("SELECT p.pago_metodo, p.pago_moneda, SUM(p.pago_monto), "
                                     "SUM(COALESCE(p.pago_monto_moneda, p.pago_monto)), COUNT(*) "
                                     "FROM cuenta_por_cobrar_pago p WHERE p.sesion_id = %s AND "
                                     "COALESCE(p.pago_anulado_sesion_id, 0) <> %s "
                                     "GROUP BY p.pago_metodo, p.pago_moneda ORDER BY MIN(p.pago_id)",
                                     {sesion_id, sesion_id})
                             .fetchall())
        add(out.abonos, r[0].is_null() ? "Efectivo" : r[0].as_text(), r[1].is_null() ? "USD" : r[1].as_text(),
            r[2].as_double(), r[3].as_double(), r[4].as_int());
    // Counts sales by the session they were made in, so refunds of other sessions' sales show up
    // as method lines above but do not lower these totals.
    for (const Row& r : conn.execute("SELECT v.venta_tipo, COUNT(*), COALESCE(SUM(v.venta_total), 0), "
                                     "COALESCE(SUM(v.venta_igtf), 0) FROM venta v WHERE v.sesion_id = %s" +
                                         counts_here + " GROUP BY v.venta_tipo",
                                     {sesion_id, sesion_id})
                             .fetchall()) {
        // Grouping gives credit sales a single row, so plain assignment is enough. Every other
        // type counts as cash and may span several rows, hence the running sums: 3 sales for 30
        // and 1 for 5 give 4 and 35.
        if (r[0].as_text() == "Crédito") {
            out.ventas_credito = r[1].as_int();
            out.total_credito = round_to(r[2].as_double(), 2);
        } else {
            out.ventas_contado += r[1].as_int();
            out.total_contado = round_to(out.total_contado + r[2].as_double(), 2);
        }
        // Outside the branch, so the tax of cash and credit sales ends up in one figure.
        out.igtf = round_to(out.igtf + r[3].as_double(), 2);
    }
    return out;
}

}  // namespace vendara
