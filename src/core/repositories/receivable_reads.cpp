// Receivables by age and a client's statement.
#include <algorithm>

#include "repositories/report_reads.h"
#include "util/clock.h"
#include "util/money.h"

namespace vendara::report_reads {

namespace {
// Reads a NULL column as an empty string, so the name, phone and method fields below need no null
// check of their own.
std::string text_of(const Value& v) { return v.is_null() ? std::string() : v.as_text(); }
// Adding 0.0 turns a rounded -0.0 into plain 0.0, so a settled balance does not print with a minus
// sign.
double cents(double x) { return round_to(x, 2) + 0.0; }
}  // namespace

// One grouped query yields a row per client with the open balance already split into five age
// buckets; the loop rounds the row and feeds the grand total, and the rows are sorted at the end.
// Balances of 0.004 or less are filtered out in SQL, since they would round to zero cents.
ReceivablesAgeing receivables_ageing(UniversalConnection& conn, const std::string& today) {
    ReceivablesAgeing out;
    out.fecha = today;
    // The buckets are compared as dates in text: a balance due on or after today is current; one
    // due 1 to 30 days ago is in the first bucket, and so on. A receivable without a due date
    // counts as current.
    const std::string d30 = add_days_ymd(today, -30), d60 = add_days_ymd(today, -60), d90 = add_days_ymd(today, -90);
    // A NULL due date would make the comparisons NULL and drop the balance from all five buckets,
    // so it is read as ''. That text sorts before any date, which is why the overdue buckets also
    // test <> ''; without it an undated balance would count as current and again as over 90 days.
    const std::string due = "COALESCE(r.cuenta_fecha_vencimiento, '')";
    auto bucket = [&](const std::string& cond) { return "COALESCE(SUM(CASE WHEN " + cond + " THEN r.cuenta_saldo ELSE 0 END), 0)"; };
    // The buckets share their edges, with >= on one side and < on the other, so a balance lands in
    // exactly one. With today 2024-03-31, d30 is 2024-03-01: a balance due that day is in the
    // first bucket, one due 2024-02-29 in the second. The LEFT JOIN keeps a debt whose client row
    // is gone, with an empty name.
    const std::string sql = "SELECT r.cliente_id, MIN(COALESCE(c.cliente_nombre, '')), MIN(COALESCE(c.cliente_numero_documento, '')), "
                            "COUNT(*), " +
                            bucket(due + " = '' OR " + due + " >= %s") + ", " +
                            bucket(due + " <> '' AND " + due + " < %s AND " + due + " >= %s") + ", " +
                            bucket(due + " <> '' AND " + due + " < %s AND " + due + " >= %s") + ", " +
                            bucket(due + " <> '' AND " + due + " < %s AND " + due + " >= %s") + ", " +
                            bucket(due + " <> '' AND " + due + " < %s") +
                            " FROM cuenta_por_cobrar r LEFT JOIN cliente c ON c.cliente_id = r.cliente_id "
                            "WHERE r.estado = 'Pendiente' AND r.cuenta_saldo > 0.004 GROUP BY r.cliente_id";
    // The eight dates fill the placeholders by position, in the order the buckets were joined
    // above; adding or moving a bucket means changing this list too.
    for (const Row& r : conn.execute(sql, {today, today, d30, d30, d60, d60, d90, d90}).fetchall()) {
        AgeingRow a;
        a.cliente_id = r[0].as_int();
        a.cliente_nombre = text_of(r[1]);
        a.documento = text_of(r[2]);
        a.cuentas = r[3].as_int();
        a.corriente = cents(r[4].as_double());
        a.d1_30 = cents(r[5].as_double());
        a.d31_60 = cents(r[6].as_double());
        a.d61_90 = cents(r[7].as_double());
        a.mas_90 = cents(r[8].as_double());
        // Summed from the rounded buckets so that the row adds up as shown: 10.004 and 10.004 give
        // 10.00 + 10.00 = 20.00, where the raw sum would round to 20.01.
        a.total = cents(a.corriente + a.d1_30 + a.d31_60 + a.d61_90 + a.mas_90);
        out.total.cuentas += a.cuentas;
        out.total.corriente += a.corriente;
        out.total.d1_30 += a.d1_30;
        out.total.d31_60 += a.d31_60;
        out.total.d61_90 += a.d61_90;
        out.total.mas_90 += a.mas_90;
        out.clientes.push_back(std::move(a));
    }
    AgeingRow& t = out.total;
    t.cliente_nombre = "TOTAL";
    // The column sums are made of rounded cents, but adding doubles leaves small binary residues;
    // these are cleared before the overall total is taken from them.
    t.corriente = cents(t.corriente);
    t.d1_30 = cents(t.d1_30);
    t.d31_60 = cents(t.d31_60);
    t.d61_90 = cents(t.d61_90);
    t.mas_90 = cents(t.mas_90);
    t.total = cents(t.corriente + t.d1_30 + t.d31_60 + t.d61_90 + t.mas_90);
    // Largest debt first, then by name. The TOTAL row lives in its own field and takes no part in
    // the sort.
    std::stable_sort(out.clientes.begin(), out.clientes.end(), [](const AgeingRow& a, const AgeingRow& b) {
        if (a.total != b.total) return a.total > b.total;
        return a.cliente_nombre < b.cliente_nombre;
    });
    return out;
}

// Builds the opening balance from what came before date_from, then lists credit sales and payments
// of the period with a running balance. Both dates are inclusive "YYYY-MM-DD" text. An unknown
// client gives nullopt; a known one without movements gives a statement whose closing balance
// equals its opening one.
std::optional<ClientStatement> client_statement(UniversalConnection& conn, int64_t cliente_id,
                                                const std::string& date_from, const std::string& date_to) {
    auto client = conn.execute("SELECT cliente_nombre, cliente_numero_documento, cliente_telefono FROM cliente "
                               "WHERE cliente_id = %s",
                               {cliente_id})
                      .fetchone();
    if (!client) return std::nullopt;
    ClientStatement s;
    s.cliente_id = cliente_id;
    s.cliente_nombre = text_of((*client)[0]);
    s.documento = text_of((*client)[1]);
    s.telefono = text_of((*client)[2]);
    s.date_from = date_from;
    s.date_to = date_to;
    // A voided sale's receivable was settled by the void: neither it nor its payments are owed,
    // so the statement leaves both out.
    const std::string open_sales = "COALESCE(v.venta_estado, '') <> 'anulada' AND v.venta_tipo = 'Crédito' AND v.cliente_id = %s";
    // Payments are compared by date and time, sales by date alone, hence two pairs of bounds.
    // Against a bare "2024-05-31" a payment stored as "2024-05-31 10:15:00" would sort later and
    // be missed.
    const std::string start = date_from + " 00:00:00", end = date_to + " 23:59:59";
    double before_charges = 0, before_payments = 0;
    if (auto r = conn.execute("SELECT COALESCE(SUM(v.venta_total), 0) FROM venta v WHERE " + open_sales +
                                  " AND v.venta_fecha < %s",
                              {cliente_id, date_from})
                     .fetchone())
        before_charges = (*r)[0].as_double();
    // Shared by the opening sum and the period's list so both count the same payments. The client
    // id is its first placeholder; the date conditions are appended after it.
    const std::string payments =
        " FROM cuenta_por_cobrar_pago a JOIN cuenta_por_cobrar r ON r.cuenta_id = a.cuenta_id "
        "JOIN venta v ON v.venta_codigo = r.venta_codigo WHERE r.cliente_id = %s AND COALESCE(v.venta_estado, '') <> 'anulada'";
    if (auto r = conn.execute("SELECT COALESCE(SUM(a.pago_monto), 0)" + payments + " AND a.pago_fecha < %s",
                              {cliente_id, start})
                     .fetchone())
        before_payments = (*r)[0].as_double();
    // Negative when earlier payments exceed earlier credit sales.
    s.saldo_inicial = cents(before_charges - before_payments);
    std::vector<StatementEntry> entries;
    // The id order decides between sales of the same second, because the later sort is stable.
    for (const Row& r : conn.execute("SELECT CONCAT(v.venta_fecha, ' ', v.venta_hora), v.venta_codigo, v.venta_total "
                                     "FROM venta v WHERE " +
                                         open_sales + " AND v.venta_fecha >= %s AND v.venta_fecha <= %s ORDER BY v.venta_id",
                                     {cliente_id, date_from, date_to})
                            .fetchall()) {
        StatementEntry e;
        e.fecha = text_of(r[0]);
        e.documento = text_of(r[1]);
        e.concepto = "Venta a crédito " + e.documento;
        e.cargo = cents(r[2].as_double());
        entries.push_back(e);
    }
    // Has to run after the sales loop: on equal times the stable sort keeps insertion order, which
    // is what puts a sale ahead of its payment.
    for (const Row& r : conn.execute("SELECT a.pago_fecha, r.venta_codigo, a.pago_monto, COALESCE(a.pago_metodo, '')" +
                                         payments + " AND a.pago_fecha >= %s AND a.pago_fecha <= %s ORDER BY a.pago_id",
                                     {cliente_id, start, end})
                            .fetchall()) {
        StatementEntry e;
        // Nineteen characters are "YYYY-MM-DD HH:MM:SS"; cutting any fraction of a second lets a
        // payment tie with a sale of that second. A shorter or empty text passes through
        // unchanged.
        e.fecha = text_of(r[0]).substr(0, 19);
        e.documento = text_of(r[1]);
        const std::string metodo = text_of(r[3]);
        e.concepto = "Abono a " + e.documento + (metodo.empty() ? "" : " (" + metodo + ")");
        e.abono = cents(r[2].as_double());
        entries.push_back(e);
    }
    // In time order; on the same second a sale comes before a payment on it.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const StatementEntry& a, const StatementEntry& b) { return a.fecha < b.fecha; });
    double saldo = s.saldo_inicial;
    for (StatementEntry& e : entries) {
        // Depends on the entries being in time order already. From an opening 50.00, a sale of
        // 20.00 gives 70.00 and a payment of 30.00 then gives 40.00; rounding at each step keeps
        // residues from building up.
        saldo = cents(saldo + e.cargo - e.abono);
        e.saldo = saldo;
        s.total_cargos += e.cargo;
        s.total_abonos += e.abono;
    }
    s.total_cargos = cents(s.total_cargos);
    s.total_abonos = cents(s.total_abonos);
    s.saldo_final = cents(saldo);
    s.movimientos = std::move(entries);
    return s;
}

}  // namespace vendara::report_reads
