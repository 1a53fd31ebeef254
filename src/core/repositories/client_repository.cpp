/*
 * Keeps the clients and what they owe: listing and editing clients, reading their pending
 * receivables, deciding whether a new debt fits their credit limit, and taking payments on
 * account. Writes report through a Result whose text can be shown to the user, with caught
 * exceptions turned into failures by fault_message. Both public payment methods fill an
 * AbonoRequest and hand it to record_abono, the one place here where a receivable's balance goes
 * down. That method works in a single transaction that takes the register lock first, then checks
 * method, session, reference and balance, and only then writes the payment, the balance and any
 * cash. It shares the lock, the rate and the drawer helpers with the cash session code, so a
 * payment and a session's closing agree on the money.
 */
#include "repositories/client_repository.h"

#include "db/fault.h"
#include "services/tender_math.h"
#include "util/search_text.h"

#include <algorithm>
#include <cmath>

#include "db/retry.h"
#include "db/transaction.h"
#include "repositories/caja_repository.h"
#include "util/money.h"
#include "util/pynum.h"
#include "util/strings.h"

namespace vendara {

namespace {

// A blank document is stored as NULL, and any other is stored trimmed: "  " becomes NULL, " 123 "
// becomes "123". get_client turns the NULL back into an empty string.
Value document_value(const std::string& documento) {
    std::string d = trim(documento);
    return d.empty() ? Value() : Value(d);
}

}  // namespace

// Builds one query in pieces: the base SELECT, a WHERE only when there is something to search for,
// then the order. The balance comes from a subquery over pending receivables, so a client who owes
// nothing is still listed, with 0. The rows are read by position below, so a change in the
// SELECT's columns must be matched there.
std::vector<ClientListRow> ClientRepository::get_clients(const std::string& search) {
    std::string sql =
        "SELECT c.cliente_id, c.cliente_nombre, c.cliente_numero_documento, c.cliente_telefono, "
        "c.cliente_limite_credito, "
        "COALESCE((SELECT ROUND(SUM(r.cuenta_saldo), 2) FROM cuenta_por_cobrar r "
        "WHERE r.cliente_id = c.cliente_id AND r.estado = 'Pendiente'), 0) AS saldo, "
        "c.cliente_dias_credito AS dias, c.cliente_estado FROM cliente c";
    Params params;
    if (!search.empty()) {
        // Without letter case or accents on both engines; "%" and "_" are plain characters.
        if (engine_ == "sqlite") {
            // Both sides of the comparison are folded, the column inside SQL and the search text
            // here. The two foldings must agree, or names with accents would stop matching.
            sql += " WHERE instr(" + sqlite_fold_sql("c.cliente_nombre") + ", %s) > 0 OR instr(" +
                   sqlite_fold_sql("c.cliente_numero_documento") + ", %s) > 0";
            std::string folded = fold_search_text(search);
            params = {folded, folded};
        } else {
            sql += " WHERE c.cliente_nombre LIKE %s ESCAPE '!' OR c.cliente_numero_documento LIKE %s ESCAPE '!'";
            // The escape character like_escape puts in has to be the one named in the ESCAPE
            // clause above. The outer "%" signs are added after escaping so that they remain
            // wildcards and match the text anywhere in the column.
            std::string pattern = "%" + like_escape(search) + "%";
            params = {pattern, pattern};
        }
    }
    sql += " ORDER BY c.cliente_id";
    std::vector<ClientListRow> out;
    try {
        auto conn = get_connection();
        for (const Row& r : conn.execute(sql, params).fetchall()) {
            out.push_back({r[0].as_int(), r[1].as_text(), r[2].as_text(), r[3].as_text(), r[4].as_double(),
                           r[5].as_double(), r[6].as_int(), r[7].as_text()});
        }
    } catch (const std::exception& e) {
        // A failed read is logged and gives an empty list, which the caller sees just as it sees a
        // search without matches.
        logger_.error(std::string("Error al listar clientes: ") + e.what());
        return {};
    }
    return out;
}

Result ClientRepository::add_client(const std::string& nombre, const std::string& documento,
                                    const std::string& telefono, double limite_credito, int64_t dias_credito,
                                    const std::string& estado) {
    // NaN and infinity are turned away before a connection is opened; a limit like that would make
    // the comparison in credit_decision meaningless.
    if (!std::isfinite(limite_credito)) return Result::failure("Valor numérico no válido");
    try {
        auto conn = get_connection();
        conn.execute(
            "INSERT INTO cliente (cliente_nombre, cliente_numero_documento, cliente_telefono, "
            "cliente_limite_credito, cliente_dias_credito, cliente_estado) VALUES (%s, %s, %s, %s, %s, %s)",
            {nombre, document_value(documento), telefono, limite_credito, dias_credito, estado});
        conn.commit();
        return Result::success("Ok");
    } catch (const std::exception& e) {
        logger_.error(std::string("Error al crear cliente: ") + e.what());
        return Result::failure(fault_message(e));
    }
}

// Replaces the listed columns as a whole, so the caller must pass current values even for those it
// does not change. cliente_direccion is not among them and keeps its stored value. "Ok" means the
// statement ran and was committed; the number of rows matched is not looked at.
Result ClientRepository::update_client(int64_t cliente_id, const std::string& nombre, const std::string& documento,
                                       const std::string& telefono, double limite_credito, int64_t dias_credito,
                                       const std::string& estado) {
    if (!std::isfinite(limite_credito)) return Result::failure("Valor numérico no válido");
    try {
        auto conn = get_connection();
        // The credit days are written too: the list shows the stored value.
        conn.execute(
            "UPDATE cliente SET cliente_nombre = %s, cliente_numero_documento = %s, cliente_telefono = %s, "
            "cliente_limite_credito = %s, cliente_dias_credito = %s, cliente_estado = %s WHERE cliente_id = %s",
            {nombre, document_value(documento), telefono, limite_credito, dias_credito, estado, cliente_id});
        conn.commit();
        return Result::success("Ok");
    } catch (const std::exception& e) {
        logger_.error(std::string("Error al actualizar cliente: ") + e.what());
        return Result::failure(fault_message(e));
    }
}

// Makes no check of its own for receivables or sales of the client. If the database refuses the
// deletion, the exception becomes the failure text.
Result ClientRepository::delete_client(int64_t cliente_id) {
    try {
        auto conn = get_connection();
        conn.execute("DELETE FROM cliente WHERE cliente_id = %s", {cliente_id});
        conn.commit();
        return Result::success("Ok");
    } catch (const std::exception& e) {
        logger_.error(std::string("Error al eliminar cliente: ") + e.what());
        return Result::failure(fault_message(e));
    }
}

// The pending receivables whose due date passes `due` (a condition on r.cuenta_fecha_vencimiento
// with one parameter), with their client's name and phone; an empty list when the read fails.
Rows ClientRepository::pending_due(const std::string& due, const std::string& fecha) {
    // `due` becomes part of the SQL text, so it must be a fixed fragment with exactly one %s, as
    // both callers pass; the date itself travels as a parameter. The fragment ends the statement,
    // which is why a caller can append an ORDER BY to it.
    try {
        auto conn = get_connection();
        return conn
            .execute("SELECT c.cliente_nombre, r.cuenta_saldo, c.cliente_telefono FROM cuenta_por_cobrar r "
                     "JOIN cliente c ON r.cliente_id = c.cliente_id "
                     "WHERE r.estado = 'Pendiente' AND r.cuenta_fecha_vencimiento " + due,
                     {fecha})
            .fetchall();
    } catch (const std::exception& e) {
        logger_.error(std::string("Error al consultar vencimientos: ") + e.what());
        return {};
    }
}

// Includes what is already overdue as well as what falls due on `fecha`: a pending debt that was
// due yesterday is returned too. The order of the rows is not fixed.
Rows ClientRepository::get_vencimientos_hoy(const std::string& fecha) { return pending_due("<= %s", fecha); }

// Only debts due exactly on `fecha`, unlike get_vencimientos_hoy, in the order the accounts were
// numbered.
Rows ClientRepository::get_vencimientos_del_dia(const std::string& fecha) {
    return pending_due("= %s ORDER BY r.cuenta_id", fecha);
}

// Clients without a positive pending balance do not appear, because the join starts from the
// summed debts. The largest debt comes first, and the client id settles ties so the order is
// stable.
Rows ClientRepository::get_client_debts() {
    // Summed per client from the index first, then joined to the few clients that owe.
    return get_raw_data(
        "SELECT c.cliente_id AS id, c.cliente_nombre AS nombre, c.cliente_numero_documento AS doc, d.deuda "
        "FROM (SELECT cliente_id, ROUND(SUM(cuenta_saldo), 2) AS deuda FROM cuenta_por_cobrar "
        "WHERE estado = 'Pendiente' AND cuenta_saldo > 0 GROUP BY cliente_id) d "
        "JOIN cliente c ON d.cliente_id = c.cliente_id ORDER BY d.deuda DESC, c.cliente_id");
}

// The comparison is strict: a debt due on `fecha` itself is not overdue yet, though
// get_vencimientos_hoy does return it.
double ClientRepository::get_overdue_total(const std::string& fecha) {
    Rows rows = get_raw_data(
        "SELECT ROUND(COALESCE(SUM(cuenta_saldo), 0), 2) AS vencido FROM cuenta_por_cobrar "
        "WHERE estado = 'Pendiente' AND cuenta_fecha_vencimiento < %s",
        {fecha});
    // Adding 0.0 turns a negative zero into a plain zero, so it cannot be shown as "-0"; other
    // values are unchanged.
    return rows.empty() ? 0.0 : rows.front()[0].as_double() + 0.0;
}

// The earliest due date comes first, with the account id settling ties. The sale supplies the
// date, and since this is an inner join a receivable needs its sale's row to be listed.
Rows ClientRepository::get_open_receivables(int64_t cliente_id) {
    return get_raw_data(
        "SELECT r.cuenta_id, r.venta_codigo, v.venta_fecha, r.cuenta_fecha_vencimiento, r.cuenta_monto_total, "
        "r.cuenta_saldo FROM cuenta_por_cobrar r JOIN venta v ON r.venta_codigo = v.venta_codigo "
        "WHERE r.cliente_id = %s AND r.estado = 'Pendiente' ORDER BY r.cuenta_fecha_vencimiento ASC, r.cuenta_id ASC",
        {cliente_id});
}

// Newest payment first. A row without a stored currency reads as dollars, and one without an
// amount in its currency falls back to pago_monto: a payment of 20 with both columns NULL comes
// out as USD 20.
Rows ClientRepository::get_client_payments(int64_t cliente_id) {
    return get_raw_data(
        "SELECT p.pago_fecha, r.venta_codigo, p.pago_monto, p.pago_metodo, 'Abono' AS tipo, "
        "COALESCE(p.pago_moneda, 'USD') AS pago_moneda, COALESCE(p.pago_monto_moneda, p.pago_monto) AS pago_monto_moneda, "
        "p.pago_referencia "
        "FROM cuenta_por_cobrar_pago p JOIN cuenta_por_cobrar r ON p.cuenta_id = r.cuenta_id "
        "WHERE r.cliente_id = %s ORDER BY p.pago_fecha DESC, p.pago_id DESC",
        {cliente_id});
}

std::optional<Client> ClientRepository::get_client(int64_t cliente_id) {
    Rows rows = get_raw_data(
        "SELECT cliente_id, cliente_nombre, cliente_numero_documento, cliente_telefono, cliente_direccion, "
        "cliente_limite_credito, cliente_dias_credito, cliente_estado FROM cliente WHERE cliente_id = %s",
        {cliente_id});
    if (rows.empty()) return std::nullopt;
    const Row& r = rows.front();
    // NULL text columns, such as the document that document_value leaves empty, are read as empty
    // strings.
    auto text = [](const Value& v) { return v.is_null() ? std::string() : v.as_text(); };
    Client c;
    c.cliente_id = r[0].as_int();
    c.cliente_nombre = text(r[1]);
    c.cliente_numero_documento = text(r[2]);
    c.cliente_telefono = text(r[3]);
    c.cliente_direccion = text(r[4]);
    // A NULL limit or number of days leaves the default that Client gives the field, rather than
    // forcing a value here.
    if (!r[5].is_null()) c.cliente_limite_credito = r[5].as_double();
    if (!r[6].is_null()) c.cliente_dias_credito = r[6].as_int();
    c.cliente_estado = text(r[7]);
    return c;
}

// A client with several debts due that day appears once. Debts with nothing left to pay are
// skipped even if still marked pending.
std::vector<int64_t> ClientRepository::get_clients_due_on(const std::string& fecha) {
    std::vector<int64_t> out;
    for (const Row& r : get_raw_data("SELECT DISTINCT cliente_id FROM cuenta_por_cobrar "
                                     "WHERE estado = 'Pendiente' AND cuenta_fecha_vencimiento = %s "
                                     "AND cuenta_saldo > 0",
                                     {fecha}))
        out.push_back(r[0].as_int());
    return out;
}

// Works on the caller's connection, so it can run inside a transaction and see that transaction's
// own writes; database errors go up to the caller. With a limit of 100 and 40.10 pending, 59.90 is
// available: 59.90 is approved and 59.91 is refused.
Result ClientRepository::credit_decision(UniversalConnection& conn, int64_t cliente_id, double monto) {
    if (!std::isfinite(monto)) return Result::failure("Monto no válido");
    auto client = conn.execute("SELECT cliente_limite_credito, cliente_estado FROM cliente WHERE cliente_id = %s",
                               {cliente_id})
                      .fetchone();
    if (!client) return Result::failure("Cliente no encontrado");
    // Compared without outer spaces or letter case, so " Bloqueado " blocks as well. Other states
    // do not affect the decision.
    if (to_lower(trim((*client)[1].as_text())) == "bloqueado") return Result::failure("El cliente está bloqueado");
    double limite = (*client)[0].as_double();
    auto owed = conn.execute(
                        "SELECT COALESCE(SUM(cuenta_saldo), 0) FROM cuenta_por_cobrar "
                        "WHERE cliente_id = %s AND estado = 'Pendiente'",
                        {cliente_id})
                    .fetchone();
    double saldo = owed ? (*owed)[0].as_double() : 0.0;
    // In cents, so that an amount equal to what is left is approved despite binary fractions.
    double disponible = round_to(limite - saldo, 2);
    if (round_to(monto, 2) <= disponible) return Result::success("Crédito aprobado");
    // A client already over the limit has a negative remainder, which is shown as zero: a limit of
    // 50 with 80 owed gives -30 and reads as nothing available.
    return Result::failure("Cupo disponible " + format_currency(std::max(disponible, 0.0)) + " de " +
                           format_currency(limite));
}

// The same decision on a connection of its own, for asking ahead of time. It takes no lock, so the
// answer holds for the moment of the read; a writer that depends on it should call credit_decision
// within its own transaction.
Result ClientRepository::verificar_cupo_credito(int64_t cliente_id, double monto) {
    try {
        auto conn = get_connection();
        return credit_decision(conn, cliente_id, monto);
    } catch (const std::exception& e) {
        // Has to come before the exception becomes a Result, since after that no caller could tell
        // it from an ordinary failure.
        rethrow_if_retrying(e);
        logger_.error(std::string("Error al verificar cupo de crédito: ") + e.what());
        return Result::failure("No se pudo verificar el crédito: " + fault_message(e));
    }
}

// The common form of both kinds of payment. The method is found by id when there is one, otherwise
// by name; with both, the id picks the row and the name is the one written on the payment.
struct ClientRepository::AbonoRequest {
    int64_t cuenta_id = 0;
    double monto = 0;  // in the method's currency when `en_moneda`, else dollars
    bool en_moneda = false;
    // Compared with the session's owner by session_refusal; without a user that comparison is not
    // made.
    std::optional<int64_t> usuario_id;
    std::string metodo_nombre;  // used when no id is given
    std::optional<int64_t> metodo_pago_id;
    // Without a session the payment is stored unattached, and cash goes to the register but to no
    // drawer.
    std::optional<int64_t> sesion_caja_id;
    std::optional<std::string> referencia;
};

namespace {

// Takes cents, so 12345 is written as an amount of 123.45 after "Bs ".
std::string bs_text(long long cents) { return "Bs " + format_currency(static_cast<double>(cents) / 100, false); }

}  // namespace

// Takes the amount in dollars whatever the method's currency. No reference is carried, and because
// `en_moneda` stays false record_abono does not ask for one even if the method normally needs it.
Result ClientRepository::registrar_abono(int64_t cuenta_id, double monto, std::optional<int64_t> usuario_id,
                                         const std::string& metodo_pago, std::optional<int64_t> sesion_caja_id,
                                         std::optional<int64_t> metodo_pago_id) {
    AbonoRequest r;
    r.cuenta_id = cuenta_id;
    r.monto = monto;
    r.usuario_id = usuario_id;
    r.metodo_nombre = metodo_pago;
    r.metodo_pago_id = metodo_pago_id;
    r.sesion_caja_id = sesion_caja_id;
    return record_abono(r);
}

// Takes the amount in the method's own currency: 100 with a VES method means 100 bolívares, not
// dollars. Here a method that needs a reference is refused without one.
Result ClientRepository::registrar_abono_moneda(int64_t cuenta_id, double monto, std::optional<int64_t> usuario_id,
                                                int64_t metodo_pago_id, std::optional<int64_t> sesion_caja_id,
                                                const std::optional<std::string>& referencia) {
    AbonoRequest r;
    r.cuenta_id = cuenta_id;
    r.monto = monto;
    r.en_moneda = true;
    r.usuario_id = usuario_id;
    r.metodo_pago_id = metodo_pago_id;
    r.sesion_caja_id = sesion_caja_id;
    r.referencia = referencia;
    return record_abono(r);
}

// Checks come first and writes last, within one transaction. Refusals return before tx.commit() is
// reached, so a new check or write must stay above that call to belong to the same unit of work.
Result ClientRepository::record_abono(const AbonoRequest& req) {
    if (!std::isfinite(req.monto)) return Result::failure("Error al registrar abono: Monto no válido");
    // Receivables hold cents; a payment is taken in cents as well.
    if (round_to(req.monto, 2) <= 0) return Result::failure("El monto del abono debe ser mayor que cero");
    const int64_t cuenta_id = req.cuenta_id;
    try {
        auto conn = get_connection();
        Transaction tx(conn);
        // Comes before the reads below, because the session and balance checks rely on earlier
        // money movements being visible and on no session closing in between.
        lock_register_row(conn);
        // The method as it stands now: a method switched off since the window opened takes nothing.
        Row metodo;
        if (req.metodo_pago_id) {
            auto m = conn.execute("SELECT metodo_pago_nombre, metodo_pago_referencia, metodo_pago_moneda, "
                                  "metodo_pago_activo FROM metodo_pago WHERE metodo_pago_id = %s",
                                  {*req.metodo_pago_id})
                         .fetchone();
            if (!m) return Result::failure("El método de pago " + std::to_string(*req.metodo_pago_id) + " no existe.");
            metodo = *m;
        } else {
            // Names may repeat, so an active method is preferred, then the lowest id. The "no está
            // activo" refusal is thus reached by name only when no method of that name is active.
            auto m = conn.execute("SELECT metodo_pago_nombre, metodo_pago_referencia, metodo_pago_moneda, "
                                  "metodo_pago_activo FROM metodo_pago WHERE metodo_pago_nombre = %s "
                                  "ORDER BY metodo_pago_activo DESC, metodo_pago_id LIMIT 1",
                                  {req.metodo_nombre})
                         .fetchone();
            if (!m) return Result::failure("El método de pago «" + req.metodo_nombre + "» no existe.");
            metodo = *m;
        }
        // The name the payment was asked for is the one kept (its cash rule reads it).
        const std::string metodo_pago = req.metodo_pago_id && !req.metodo_nombre.empty() ? req.metodo_nombre
                                                                                         : metodo[0].as_text();
        if (metodo[3].is_null() || metodo[3].as_int() != 1)
            return Result::failure("El método de pago «" + metodo[0].as_text() + "» no está activo.");
        const bool needs_reference = !metodo[1].is_null() && metodo[1].as_int() != 0;
        // Any currency other than "VES", NULL included, is handled as dollars.
        const std::string moneda = !metodo[2].is_null() && metodo[2].as_text() == "VES" ? "VES" : "USD";
        if (req.sesion_caja_id)
            if (auto refusal = session_refusal(conn, *req.sesion_caja_id, req.usuario_id))
                return Result::failure(*refusal);

        std::optional<std::string> referencia;
        if (req.referencia && !trim(*req.referencia).empty()) referencia = trim(*req.referencia);
        if (req.en_moneda && needs_reference && !referencia)
            return Result::failure("Falta la referencia del pago por " + metodo_pago);
        // Applies to any reference given, even when the method does not need one: "00123" passes
        // and keeps its zeros as text, "12-34" is refused.
        if (referencia && !std::all_of(referencia->begin(), referencia->end(), [](char c) { return c >= '0' && c <= '9'; }))
            return Result::failure("La referencia del pago por " + metodo_pago + " solo admite dígitos");

        auto row = conn.execute("SELECT cuenta_saldo FROM cuenta_por_cobrar WHERE cuenta_id = %s", {cuenta_id})
                       .fetchone();
        if (!row) return Result::failure("No se encontró la cuenta por cobrar");
        double saldo = (*row)[0].as_double();
        // Decided from the name kept on the payment, not from the method's row, so the cash rule
        // and the stored name stay in step.
        const bool cash = is_cash_method(metodo_pago);
        const double tasa = current_rate(conn);
        double pago = 0;      // dollars taken off the balance
        double en_moneda = 0; // what was handed over, in the method's currency
        if (req.en_moneda && moneda == "VES") {
            // Worked out in bolívar cents: what the client hands over is exact, its dollars follow.
            const long long paid = bs_cents_of(req.monto, 1);  // already bolívares
            // The debt is converted to bolívar cents so both sides compare as whole numbers: a
            // balance of 10.00 at a rate of 36.50 is 36500 cents.
            const long long owed = bs_cents_of(saldo, tasa);
            if (paid > owed)
                return Result::failure("El monto (" + bs_text(paid) + ") no puede exceder el saldo actual (" +
                                       bs_text(owed) + ")");
            // Paying exactly what is owed takes the whole balance, without trusting a division to
            // give it back. Otherwise the dollars are rounded to cents: 100 bolívares at 36.50 is
            // 2.7397, taken as 2.74. The minimum keeps that rounding from going above the balance.
            pago = paid == owed ? round_to(saldo, 2) : std::min(round_to(static_cast<double>(paid) / 100 / tasa, 2), saldo);
            // 0.10 bolívares at 36.50 is about 0.003 dollars and rounds to zero; accepting it
            // would record money received while the debt stayed the same.
            if (pago <= 0)
                return Result::failure("El monto (" + bs_text(paid) + ") equivale a menos de $0.01 a la tasa del día");
            en_moneda = static_cast<double>(paid) / 100;
        } else {
            pago = round_to(req.monto, 2);
            if (pago > saldo)
                return Result::failure("El monto (" + pynum(pago) + ") no puede exceder el saldo actual (" +
                                       pynum(saldo) + ")");
            // Cash in bolívares is counted in bolívares at today's rate.
            en_moneda = moneda == "VES" ? round_to(pago * tasa, 2) : pago;
        }
        // A payment belongs to the open session it was taken in: its closure lists it, and a
        // cash one is counted in that session's drawer, so the closing expects it.
        Value session = req.sesion_caja_id ? Value(*req.sesion_caja_id) : Value();
        // Both amounts are kept: pago_monto is what the debt goes down by in dollars,
        // pago_monto_moneda what was handed over in `moneda`. Later changes of the rate therefore
        // do not alter a past payment.
        conn.execute("INSERT INTO cuenta_por_cobrar_pago (cuenta_id, pago_monto, pago_fecha, pago_metodo, sesion_id, "
                     "pago_moneda, pago_monto_moneda, pago_referencia) "
                     "VALUES (%s, %s, CURRENT_TIMESTAMP, %s, %s, %s, %s, %s)",
                     {cuenta_id, pago, metodo_pago, session, moneda, en_moneda, Value(referencia)});
        // Taken off the balance as it stands when written, and only while it covers the payment:
        // a payment on another cluster node may have landed since the balance was read above, and
        // no lock here holds across nodes.
        auto taken = conn.execute(
            "UPDATE cuenta_por_cobrar SET estado = CASE WHEN ROUND(cuenta_saldo - %s, 2) <= 0 THEN 'Pagada' ELSE "
            "'Pendiente' END, cuenta_saldo = ROUND(cuenta_saldo - %s, 2) WHERE cuenta_id = %s AND cuenta_saldo >= %s",
            {pago, pago, cuenta_id, pago});
        // No row changed means the balance no longer covers the payment. If 50 was read and
        // another node took 30, a payment of 40 finds 20 and is refused, with the balance read
        // again for the message. In the UPDATE, estado must stay ahead of cuenta_saldo: MySQL
        // assigns from left to right, and the reverse order would subtract the payment twice when
        // choosing the state.
        if (taken.rowcount() != 1) {
            auto now = conn.execute("SELECT cuenta_saldo FROM cuenta_por_cobrar WHERE cuenta_id = %s", {cuenta_id})
                           .fetchone();
            return Result::failure("El monto (" + pynum(pago) + ") no puede exceder el saldo actual (" +
                                   pynum(now ? (*now)[0].as_double() : 0.0) + ")");
        }
        // Only cash moves the register and the drawer. For 100 bolívares worth 2.74 dollars, the
        // register gains 2.74, and the session gains 2.74 in its expected dollars and 100 in its
        // bolívar drawer.
        if (cash) {
            add_register_cash(conn, pago);
            if (!session.is_null()) add_to_drawer(conn, session.as_int(), pago, moneda, en_moneda);
        }
        // Payment, balance and cash become permanent together, so a failure in one of the cash
        // steps cannot leave a debt reduced without its money counted.
        tx.commit();
        return Result::success("Abono registrado exitosamente");
    } catch (const std::exception& e) {
        rethrow_if_retrying(e);
        logger_.error(std::string("Error al registrar abono: ") + e.what());
        return Result::failure(std::string("Error al registrar abono: ") + fault_message(e));
    }
}

}  // namespace vendara
