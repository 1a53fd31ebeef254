// Recording a sale: its code, tenders, drawer cash, stock, receivable and the look-up after an unknown commit.
#include "repositories/sale_repository.h"
#include "records/stock_movement.h"
#include "repositories/stock_ledger.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "auth.h"
#include "db/fault.h"
#include "db/schema.h"
#include "db/retry.h"
#include "db/transaction.h"
#include "repositories/caja_repository.h"
#include "repositories/sale_commit_seam.h"
#include "repositories/client_repository.h"
#include "repositories/restaurant_repository.h"
#include "records/sale_receipt.h"
#include "repositories/sale_state.h"
#include "repositories/sale_tax_rows.h"
#include "services/tender_math.h"
#include "util/clock.h"
#include "util/money.h"
#include "util/pynum.h"
#include "util/strings.h"

namespace vendara {

namespace {

bool is_duplicate_key(const std::string& message) {
    return message.find("UNIQUE constraint failed") != std::string::npos || message.rfind("1062 ", 0) == 0;
}

// The codes of one base already in use: the base itself and its suffixed forms (base-2, base-3, ...),
// found as a range on the unique code column (SQLite cannot use an index for LIKE, MySQL does for
// a prefix pattern; '.' is the character after '-', so the range holds exactly "base-..."). A voided
// sale keeps its row, so its code stays taken with its lines.
std::set<std::string> codes_taken(UniversalConnection& conn, const std::string& base) {
    const bool sqlite = conn.engine() == "sqlite";
    std::set<std::string> out;
    for (const Row& r : conn.execute(sqlite ? "SELECT venta_codigo FROM venta WHERE venta_codigo = %s OR "
                                              "(venta_codigo >= %s AND venta_codigo < %s)"
                                            : "SELECT venta_codigo FROM venta WHERE venta_codigo = %s OR "
                                              "venta_codigo LIKE %s",
                                     sqlite ? Params{base, base + "-", base + "."} : Params{base, base + "-%"})
                             .fetchall())
        out.insert(r[0].as_text());
    return out;
}

// What the sale row holds when it is written: it goes in whole, once.
struct SaleRowFigures {
    std::string fecha;
    std::string hora;
    double total = 0;
    double pagado = 0;
    double cambio = 0;
    double igtf = 0;
};

// Inserts the sale row under the first free code: the base, then base-2, base-3, ... Codes carry
// the terminal's mark and the second, so the base is nearly always free: the insert is tried
// first and the unique index answers; only when it is taken are the used codes looked up.
std::string insert_sale_row(UniversalConnection& conn, const std::string& base, const SaleData& sale,
                            const Value& due_date, const SaleRowFigures& f) {
    std::set<std::string> taken;
    bool looked = false;
    for (int n = 1; n <= 1000; ++n) {
        std::string code = n == 1 ? base : base + "-" + std::to_string(n);
        if (taken.count(code)) continue;
        try {
            conn.execute(
                "INSERT INTO venta (venta_codigo, venta_fecha, venta_hora, venta_total, venta_pagado, venta_cambio, "
                "venta_igtf, venta_tipo, usuario_id, cliente_id, caja_id, tasa_cambio, fecha_vencimiento, sesion_id, "
                "venta_estado) VALUES (%s, %s, %s, %s, %s, %s, %s, %s, %s, %s, 1, %s, %s, %s, 'completada')",
                {code, f.fecha, f.hora, f.total, f.pagado, f.cambio, f.igtf, sale.tipo_pago, sale.usuario_id,
                 Value(sale.cliente_id), sale.tasa, due_date, Value(sale.sesion_caja_id)});
            return code;
        } catch (const DbError& e) {
            // Taken by an earlier sale of this second, or by another writer a moment before.
            if (!is_duplicate_key(e.what())) throw;
            if (!looked) {
                taken = codes_taken(conn, base);
                looked = true;
            }
            taken.insert(code);
        }
    }
    throw DbError("No hay código de venta libre para " + base);
}

// A tender as stored: its method, its amount in its own currency and in both at the sale's rate.
struct TenderRow {
    std::optional<int64_t> metodo_pago_id;
    std::string nombre;
    std::string moneda = "USD";
    double monto = 0;
    double usd = 0;
    double bs = 0;
    std::optional<std::string> referencia;
    bool efectivo = false;
    bool cambio = false;
    double igtf = 0;
};

bool only_digits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// IGTF percentage in force, 0 when the business does not charge it.
double igtf_in_force(UniversalConnection& conn) {
    auto row = conn.execute("SELECT igtf_activo, igtf_porcentaje FROM empresa_config WHERE empresa_config_id = 1")
                   .fetchone();
    if (!row || (*row)[0].is_null() || (*row)[0].as_int() == 0) return 0;
    double pct = (*row)[1].is_null() ? 3.0 : (*row)[1].as_double();
    return std::isfinite(pct) && pct > 0 && pct < 100 ? pct : 0;
}

// The cash method change in `moneda` is given by: the first active cash method of that currency.
std::pair<std::optional<int64_t>, std::string> change_method(UniversalConnection& conn, const std::string& moneda) {
    for (const Row& m : conn.execute("SELECT metodo_pago_id, metodo_pago_nombre FROM metodo_pago WHERE "
                                     "metodo_pago_moneda = %s ORDER BY metodo_pago_activo DESC, metodo_pago_id",
                                     {moneda})
                            .fetchall())
        if (is_cash_method(m[1].as_text())) return {m[0].as_int(), m[1].as_text()};
    return {std::nullopt, moneda == "VES" ? "Efectivo Bolívares" : "Efectivo Divisa"};
}

// "YYYY-MM-DD" as the operator reads a date: dd/mm/yyyy.
std::string dmy(const std::string& ymd) {
    return ymd.size() >= 10 ? ymd.substr(8, 2) + "/" + ymd.substr(5, 2) + "/" + ymd.substr(0, 4) : ymd;
}

// A transfer's reference names one movement at the bank: the same reference by the same method
// within 90 days is the same money, so it pays one sale only. A voided sale's tenders no longer
// pay anything. Empty when the reference is new.
std::string reference_in_use(UniversalConnection& conn, const std::optional<int64_t>& metodo_pago_id,
                             const std::string& metodo_nombre, const std::string& ref) {
    const std::string method = metodo_pago_id ? "p.metodo_pago_id = %s" : "p.metodo_pago_nombre = %s";
    auto row = conn.execute("SELECT v.venta_codigo, v.venta_fecha FROM venta_pago p JOIN venta v ON v.venta_codigo = "
                            "p.venta_codigo WHERE " + method + " AND p.pago_referencia = %s AND p.pago_cambio = 0 "
                            "AND v.venta_fecha >= %s AND LOWER(COALESCE(v.venta_estado, '')) <> 'anulada' "
                            "ORDER BY v.venta_id DESC LIMIT 1",
                            {metodo_pago_id ? Value(*metodo_pago_id) : Value(metodo_nombre), ref,
                             add_days_ymd(today_ymd(), -90)})
                   .fetchone();
    if (!row) return {};
    return "La referencia " + ref + " ya se usó en la venta " + (*row)[0].as_text() + " del " +
           dmy((*row)[1].as_text()) + ".";
}

// Whether `usuario_id` names an administrator, who alone may accept a repeated reference.
bool approved_by_admin(UniversalConnection& conn, const std::optional<int64_t>& usuario_id) {
    if (!usuario_id) return false;
    auto row = conn.execute("SELECT r.rol_nombre FROM usuario u JOIN rol r ON r.rol_id = u.rol_id WHERE u.usuario_id = %s",
                            {*usuario_id})
                   .fetchone();
    return row && AuthSystem::is_admin_role((*row)[0].as_text());
}

// Cash a session's drawer holds in each currency, in cents; none without a session.
std::optional<std::pair<long long, long long>> drawer_cents(UniversalConnection& conn,
                                                            const std::optional<int64_t>& sesion_id) {
    if (!sesion_id) return std::nullopt;
    auto row = conn.execute("SELECT efectivo_usd, efectivo_bs FROM sesion_caja WHERE sesion_id = %s", {*sesion_id})
                   .fetchone();
    if (!row) return std::nullopt;
    auto c = [](const Value& v) { return v.is_null() ? 0LL : std::llround(round_to(v.as_double(), 2) * 100); };
    return std::make_pair(c((*row)[0]), c((*row)[1]));
}

// The tenders of a cash sale, with each method's name, currency and reference flag read from
// its row; a sale handed over without tenders is paid whole by its one method (plain cash
// when it names none). The figures come from plan_tenders, as the payment window shows them;
// change beyond the total becomes a row of its own. Refuses a reference that is missing or not
// digits, tenders that leave something owed, and change without a currency or beyond the cash.
std::vector<TenderRow> resolve_tenders(UniversalConnection& conn, const SaleData& sale, double total, std::string& error,
                                       TenderPlan& plan) {
    const bool implicit = sale.pagos.empty();
    std::vector<SaleTender> pagos = sale.pagos;
    if (implicit) {
        SaleTender one;
        one.metodo_pago_id = sale.metodo_pago_id;
        one.metodo_nombre = sale.metodo_pago_id ? "" : "Efectivo";
        one.referencia = sale.referencia;
        pagos.push_back(one);
    }
    const double tasa = sale.tasa;
    const double igtf = igtf_in_force(conn);
    std::vector<TenderRow> rows;
    for (const SaleTender& p : pagos) {
        TenderRow t;
        t.metodo_pago_id = p.metodo_pago_id;
        t.nombre = p.metodo_nombre;
        t.moneda = p.moneda == "VES" ? "VES" : "USD";
        bool needs_reference = false;
        if (p.metodo_pago_id) {
            auto m = conn.execute("SELECT metodo_pago_nombre, metodo_pago_referencia, metodo_pago_moneda FROM metodo_pago "
                                  "WHERE metodo_pago_id = %s",
                                  {*p.metodo_pago_id})
                         .fetchone();
            if (m) {
                if (t.nombre.empty()) t.nombre = (*m)[0].as_text();
                needs_reference = !(*m)[1].is_null() && (*m)[1].as_int() != 0;
                if (!(*m)[2].is_null()) t.moneda = (*m)[2].as_text() == "VES" ? "VES" : "USD";
            }
        }
        if (t.nombre.empty()) t.nombre = "Efectivo";
        // One tender of the whole total, as the terminal charged before tenders were typed:
        // in dollars, with its IGTF when that is on.
        if (implicit) t.moneda = "USD";
        t.monto = implicit ? exact_tender(plan_tenders(total, tasa, igtf, {}), "USD", tasa, igtf) : round_to(p.monto, 2);
        std::string ref = p.referencia ? trim(*p.referencia) : std::string();
        if (needs_reference && ref.empty()) {
            error = "Falta la referencia del pago por " + t.nombre;
            return {};
        }
        if (!ref.empty() && !only_digits(ref)) {
            error = "La referencia del pago por " + t.nombre + " solo admite dígitos";
            return {};
        }
        if (!ref.empty()) {
            t.referencia = ref;
            std::string used = reference_in_use(conn, t.metodo_pago_id, t.nombre, ref);
            if (!used.empty() && !approved_by_admin(conn, sale.referencia_repetida_aprobada_por)) {
                error = used;
                return {};
            }
        }
        t.efectivo = is_cash_method(t.nombre);
        rows.push_back(t);
    }
    std::vector<TenderInput> inputs;
    for (const TenderRow& t : rows) inputs.push_back({t.moneda, t.monto});
    plan = plan_tenders(total, tasa, igtf, inputs);
    if (!plan.settled()) {
        const double owed = static_cast<double>(plan.owed_cents) / 100;
        error = "Falta por pagar " + format_currency(owed) + " (Bs " + format_currency(to_bolivares(owed, tasa), false) +
                ")";
        return {};
    }
    long long cash_cents = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        TenderRow& t = rows[i];
        t.usd = static_cast<double>(plan.shares[i].usd_cents) / 100;
        t.bs = t.moneda == "VES" ? t.monto : to_bolivares(t.usd, tasa);
        t.igtf = static_cast<double>(plan.shares[i].igtf_cents) / 100;
        if (t.efectivo) cash_cents += plan.shares[i].usd_cents;
    }
    if (plan.change_cents > 0 || plan.change_bs_cents > 0) {
        const double change = static_cast<double>(plan.change_cents) / 100;
        if (!sale.moneda_cambio) {
            error = "Los pagos exceden el total en " + format_currency(change) + ": indique la moneda del vuelto";
            return {};
        }
        if (plan.change_cents > cash_cents) {
            error = "El vuelto (" + format_currency(change) + ") no puede ser mayor que el efectivo recibido";
            return {};
        }
        const bool in_usd = *sale.moneda_cambio == "USD";
        if (!in_usd && sale.vuelto_usd && !(std::isfinite(*sale.vuelto_usd) && *sale.vuelto_usd >= 0)) {
            error = "El vuelto en dólares no es válido";
            return {};
        }
        const long long usd_part = in_usd ? plan.change_cents
                                          : std::llround(round_to(sale.vuelto_usd.value_or(0), 2) * 100);
        const ChangeSplit split = change_with_dollars(plan, tasa, usd_part);
        // The change comes out of the drawer of its currency, which holds its cash and what this
        // sale put into it: never more, so no drawer goes below zero.
        if (auto drawer = drawer_cents(conn, sale.sesion_caja_id)) {
            long long usd_avail = drawer->first, bs_avail = drawer->second;
            for (size_t i = 0; i < rows.size(); ++i) {
                if (!rows[i].efectivo) continue;
                if (rows[i].moneda == "VES")
                    bs_avail += plan.shares[i].bs_cents;
                else
                    usd_avail += plan.shares[i].usd_cents;
            }
            if (split.bs_cents > bs_avail) {
                error = "No hay suficientes bolívares en caja para el vuelto (disponible: Bs " +
                        format_currency(static_cast<double>(std::max(0LL, bs_avail)) / 100, false) + ")";
                return {};
            }
            if (split.usd_cents > usd_avail) {
                error = "No hay suficientes dólares en caja para el vuelto (disponible: " +
                        format_currency(static_cast<double>(std::max(0LL, usd_avail)) / 100) + ")";
                return {};
            }
        }
        auto change_row = [&](const std::string& moneda, double usd, double bs) {
            TenderRow c;
            c.moneda = moneda;
            auto [id, nombre] = change_method(conn, c.moneda);
            c.metodo_pago_id = id;
            c.nombre = nombre;
            c.usd = -usd;
            c.bs = -bs;
            c.monto = c.moneda == "VES" ? c.bs : c.usd;
            c.efectivo = true;
            c.cambio = true;
            rows.push_back(c);
        };
        if (split.usd_cents > 0)
            change_row("USD", static_cast<double>(split.usd_cents) / 100,
                       to_bolivares(static_cast<double>(split.usd_cents) / 100, tasa));
        if (split.bs_cents > 0 || (split.usd_cents == 0 && split.bs_usd_cents > 0))
            change_row("VES", static_cast<double>(split.bs_usd_cents) / 100, static_cast<double>(split.bs_cents) / 100);
    }
    return rows;
}

void insert_tenders(UniversalConnection& conn, const std::string& code, double tasa, const std::vector<TenderRow>& rows) {
    for (const TenderRow& t : rows)
        conn.execute("INSERT INTO venta_pago (venta_codigo, metodo_pago_id, metodo_pago_nombre, pago_moneda, pago_monto, "
                     "pago_monto_usd, pago_monto_bs, pago_tasa, pago_referencia, pago_efectivo, pago_cambio, pago_igtf) "
                     "VALUES (%s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s)",
                     {code, Value(t.metodo_pago_id), t.nombre, t.moneda, t.monto, t.usd, t.bs, tasa, Value(t.referencia),
                      t.efectivo ? 1 : 0, t.cambio ? 1 : 0, t.igtf});
}

// A sale as the payload describes it and as a stored sale row and its lines are compared:
// seller, kind, client, session, total in cents and the lines as (product, thousandths, cents).
struct SaleShape {
    int64_t usuario_id = 0;
    std::string tipo;
    int64_t cliente_id = 0;  // 0: none
    int64_t sesion_id = 0;   // 0: none
    long long total_cents = 0;
    std::vector<std::tuple<int64_t, long long, long long>> lines;
    bool operator==(const SaleShape&) const = default;
};

SaleShape shape_of(const SaleData& sale) {
    SaleShape s{sale.usuario_id, sale.tipo_pago, sale.cliente_id.value_or(0), sale.sesion_caja_id.value_or(0),
                std::llround(stored_sale_total(sale.items) * 100), {}};
    for (const SaleLine& l : sale.items)
        s.lines.emplace_back(l.id, std::llround(round_to(l.cantidad, 3) * 1000), std::llround(round_to(l.precio, 2) * 100));
    std::sort(s.lines.begin(), s.lines.end());
    return s;
}

int64_t int_or_zero(const Value& v) { return v.is_null() ? 0 : v.as_int(); }

// Whether `code` names a stored sale made from this same payload. `wait_for_writer`: on MySQL the
// sale row is read with a share lock, so a transaction still holding it (a COMMIT the server may
// still be working through) is waited for instead of read past.
bool stored_from_payload(UniversalConnection& conn, const std::string& code, const SaleData& sale, bool wait_for_writer) {
    std::string sql = "SELECT usuario_id, venta_tipo, cliente_id, sesion_id, venta_total FROM venta WHERE venta_codigo = %s";
    if (wait_for_writer && conn.engine() == "mysql") sql += " LOCK IN SHARE MODE";
    auto row = conn.execute(sql, {code}).fetchone();
    if (!row) return false;
    const Row& v = *row;
    SaleShape stored{int_or_zero(v[0]), v[1].as_text(), int_or_zero(v[2]), int_or_zero(v[3]),
                     std::llround(v[4].as_double() * 100), {}};
    for (const Row& l : conn.execute("SELECT producto_id, venta_detalle_cantidad, venta_detalle_precio_venta, "
                                     "venta_detalle_base, venta_detalle_iva FROM venta_detalle WHERE venta_codigo = %s",
                                     {code})
                            .fetchall()) {
        stored.lines.emplace_back(int_or_zero(l[0]), std::llround(l[1].as_double() * 1000),
                                  std::llround(l[2].as_double() * 100));
        // A line whose base is its whole amount had its tax added on top: the payload's total
        // does not hold it.
        if (!l[3].is_null() && !l[4].is_null() && l[4].as_double() != 0 &&
            std::llround(l[3].as_double() * 100) ==
                std::llround(stored_line_total(l[1].as_double(), l[2].as_double()) * 100))
            stored.total_cents -= std::llround(l[4].as_double() * 100);
    }
    std::sort(stored.lines.begin(), stored.lines.end());
    return stored == shape_of(sale);
}

// The connection dropped while the sale `code` was committing, so it may stand or not: a fresh
// connection looks. The failure carries the code, so that a retry of the same sale passes it
// back as its handle and finds the stored one instead of storing it twice.
ResultOf<std::string> confirm_lost_commit(const BaseRepository& repo, const std::string& code, const SaleData& sale) {
    using Outcome = ResultOf<std::string>;
    try {
        auto conn = repo.get_connection();
        const bool mysql = conn.engine() == "mysql";
        // A writer the server has not finished with is waited for, but not for the server's
        // default 50 s: an answer that takes longer is no answer for a cashier.
        if (mysql) conn.execute("SET SESSION innodb_lock_wait_timeout = 10");
        bool saved = false;
        try {
            saved = stored_from_payload(conn, code, sale, true);
        } catch (...) {
            conn.discard();
            throw;
        }
        conn.rollback();
        if (mysql) conn.execute("SET SESSION innodb_lock_wait_timeout = DEFAULT");
        if (saved) {
            repo.logger().info("La venta " + code + " quedó guardada pese a la conexión perdida");
            return Outcome::success(code, "Venta " + code + " registrada");
        }
        repo.logger().info("La venta " + code + " no quedó guardada");
        Outcome r = Outcome::failure(
            "La venta no se guardó porque se perdió la conexión con el servidor de base de datos. Vuelva a intentarlo.");
        r.value = code;
        return r;
    } catch (const std::exception& e) {
        repo.logger().error("No se pudo confirmar la venta " + code + ": " + e.what());
        Outcome r = Outcome::failure("No se pudo confirmar si la venta " + code +
                                     " se guardó: verifique en el historial antes de cobrar de nuevo");
        r.value = code;
        return r;
    }
}

}  // namespace

std::string credit_due_date(UniversalConnection& conn, const std::optional<int64_t>& cliente_id) {
    int64_t dias = 0;
    if (cliente_id) {
        auto row = conn.execute("SELECT cliente_dias_credito FROM cliente WHERE cliente_id = %s", {*cliente_id})
                       .fetchone();
        if (row && !(*row)[0].is_null()) dias = (*row)[0].as_int();
    }
    return add_days_ymd(today_ymd(), credit_days_or_default(dias));
}

std::map<int64_t, std::pair<long long, std::string>> quantities_by_product(const std::vector<SaleLine>& items) {
    std::map<int64_t, std::pair<long long, std::string>> out;
    for (const SaleLine& line : items) {
        auto& [milli, nombre] = out[line.id];
        if (milli == 0 && nombre.empty()) nombre = line.nombre;
        milli += std::llround(round_to(line.cantidad, 3) * 1000);
    }
    return out;
}

std::optional<std::string>& SaleRepository::code_to_run_again() {
    thread_local std::optional<std::string> code;
    return code;
}

std::string SaleRepository::make_sale_code() const {
    std::string code = "V-" + now_local("%Y%m%d%H%M%S");
    if (!terminal_tag_.empty()) code += "-" + terminal_tag_;
    return code;
}

ResultOf<std::string> SaleRepository::registrar_venta(const SaleData& sale, std::optional<std::string> sale_code) {
    const bool credito = sale.tipo_pago == "Crédito";
    using Outcome = ResultOf<std::string>;
    if (!credito && sale.tipo_pago != "Contado") return Outcome::failure("Tipo de pago no válido: " + sale.tipo_pago);
    if (!std::isfinite(sale.total) || !std::isfinite(sale.tasa)) return Outcome::failure("Total no válido");
    for (const SaleLine& line : sale.items) {
        if (!std::isfinite(line.cantidad) || round_to(line.cantidad, 3) <= 0 || !std::isfinite(line.precio))
            return Outcome::failure("Cantidad no válida para " + line.nombre);
    }
    // Stored in cents: the sale is the sum of its lines as they are stored, each rounded once
    // (with the tax on top when prices do not hold it: worked out below, from the products).
    double total = stored_sale_total(sale.items);
    Value due_date = sale.fecha_vencimiento && !sale.fecha_vencimiento->empty() ? Value(*sale.fecha_vencimiento)
                                                                                : Value();
    // The code a caller hands over (the payload's own handle when it carries one) names this
    // sale: a retry finds it stored and answers with it.
    // A run again after a commit lost with its server keeps the code it tried: should that commit
    // still land on another cluster node, the two meet on the code instead of making two sales.
    const std::optional<std::string> handle =
        sale_code ? sale_code : sale.codigo ? sale.codigo : std::exchange(code_to_run_again(), std::nullopt);
    try {
        auto conn = get_connection();
        Transaction tx(conn);
        lock_register_row(conn);
        // A sale on credit writes its client's row before it reads anything: the reads below then
        // see every debt committed before this write, and a sale on another cluster node that
        // races with this one writes the same row, so one of the two loses certification and
        // runs again (seeing the other's debt).
        if (credito)
            conn.execute("UPDATE cliente SET cliente_credito_version = COALESCE(cliente_credito_version, 0) + 1 "
                         "WHERE cliente_id = %s",
                         {sale.cliente_id.value_or(0)});
        const std::string fecha = today_ymd();
        const std::vector<LineTax> line_taxes = cart_line_taxes(conn, sale.items, fecha);
        const TaxBreakdown tax_totals = sale_breakdown(line_taxes);
        total = tax_totals.total;

        // Before any check: the stock and credit this sale took are no longer there to check.
        if (handle && stored_from_payload(conn, *handle, sale, false)) {
            logger_.info("La venta " + *handle + " ya estaba registrada: no se guarda otra vez");
            return Outcome::success(*handle, "Venta " + *handle + " registrada");
        }
        // A closed session's figures are final, and a session is its own operator's drawer.
        if (sale.sesion_caja_id)
            if (auto refusal = session_refusal(conn, *sale.sesion_caja_id, sale.usuario_id))
                return Outcome::failure(*refusal);

        // Checked again here, under the lock: two terminals selling on credit to the same
        // client cannot both spend the same room.
        if (credito) {
            Result credit = ClientRepository::credit_decision(conn, sale.cliente_id.value_or(0), total);
            if (!credit.ok) return Outcome::failure("Límite de crédito excedido: " + credit.message);
        }

        std::vector<TenderRow> tenders;
        TenderPlan plan;
        if (!credito) {
            std::string error;
            tenders = resolve_tenders(conn, sale, total, error, plan);
            if (!error.empty()) return Outcome::failure(error);
        }

        // Stock is taken only where it still covers the lines, so two terminals cannot
        // oversell; the check is the update itself. The lines of one product are taken together,
        // so the refusal shows the stock there really is; products in id order, so concurrent
        // writers lock them in one order.
        const auto by_product = quantities_by_product(sale.items);
        for (const auto& [pid, need] : by_product) {
            const double q = static_cast<double>(need.first) / 1000;
            auto cur = conn.execute(
                "UPDATE producto SET producto_stock_total = ROUND(producto_stock_total - %s, 3) "
                "WHERE producto_id = %s AND producto_stock_total >= %s",
                {q, pid, q});
            if (cur.rowcount() != 1) {
                auto row = conn.execute("SELECT producto_stock_total FROM producto WHERE producto_id = %s", {pid})
                               .fetchone();
                double disponible = row && !(*row)[0].is_null() ? (*row)[0].as_double() : 0.0;
                return Outcome::failure("Stock insuficiente para " + need.second + ": Disponible " + pynum(disponible));
            }
        }

        SaleRowFigures figures{fecha, now_hms(), total, 0, 0, 0};
        if (!credito) {  // a sale on credit is paid later, by payments on account
            figures.pagado = static_cast<double>(plan.paid_cents) / 100;
            figures.cambio = static_cast<double>(plan.change_cents) / 100;
            figures.igtf = static_cast<double>(plan.igtf_cents) / 100;
        }
        const std::string code = insert_sale_row(conn, handle.value_or(make_sale_code()), sale, due_date, figures);
        insert_tenders(conn, code, sale.tasa, tenders);

        // Each line keeps the product's cost at the time of sale, so margins come from the sale itself.
        for (size_t i = 0; i < sale.items.size(); ++i) {
            const SaleLine& line = sale.items[i];
            const LineTax& tax = line_taxes[i];
            double q = round_to(line.cantidad, 3);
            double p = round_to(line.precio, 2);
            conn.execute(
                "INSERT INTO venta_detalle (venta_detalle_cantidad, venta_detalle_precio_compra, "
                "venta_detalle_precio_venta, venta_detalle_total, venta_detalle_descripcion, venta_codigo, "
                "producto_id, venta_detalle_impuesto, venta_detalle_alicuota, venta_detalle_base, venta_detalle_iva) "
                "VALUES (%s, COALESCE((SELECT producto_precio_compra FROM producto WHERE producto_id = %s), 0), "
                "%s, %s, %s, %s, %s, %s, %s, %s, %s)",
                {q, line.id, p, tax.total, line.nombre, code, line.id, std::string(1, tax.categoria), tax.alicuota,
                 tax.base, tax.iva});
        }
        insert_tax_document(conn, code, "venta", figures.fecha, figures.hora, tax_totals, figures.igtf);

        for (const auto& [pid, need] : by_product)
            write_stock_movement(conn, pid, movement_type::SALE, -static_cast<double>(need.first) / 1000,
                                 {code, sale.usuario_id, ""});

        if (credito) {
            std::string due = due_date.is_null() ? credit_due_date(conn, sale.cliente_id) : due_date.as_text();
            conn.execute(
                "INSERT INTO cuenta_por_cobrar (venta_codigo, cliente_id, cuenta_monto_total, cuenta_saldo, "
                "cuenta_fecha_vencimiento) VALUES (%s, %s, %s, %s, %s)",
                {code, Value(sale.cliente_id), total, total, due});
        } else {
            // Only cash tenders are banknotes in the drawer; a bank transfer never is.
            double cash_usd = 0;
            for (const TenderRow& t : tenders)
                if (t.efectivo) cash_usd += t.usd;
            cash_usd = round_to(cash_usd, 2);
            if (cash_usd != 0)
                add_register_cash(conn, cash_usd);
            if (sale.sesion_caja_id)
                for (const TenderRow& t : tenders)
                    if (t.efectivo) add_to_drawer(conn, *sale.sesion_caja_id, t.usd, t.moneda, t.monto);
        }
        // The order it charges is paid and its table freed with the sale, or neither.
        if (sale.restaurante_orden_id) {
            conn.execute("UPDATE restaurante_orden SET orden_estado = 'pagada' WHERE orden_id = %s",
                         {*sale.restaurante_orden_id});
            release_charged_table(conn, *sale.restaurante_orden_id);
        }
        const seam::SaleCommitHook& hook = seam::sale_commit_hook();
        try {
            if (hook) hook(conn, seam::CommitStep::Before);
            tx.commit();
            if (hook) hook(conn, seam::CommitStep::After);
        } catch (const std::exception& e) {
            if (!outcome_unknown(e)) throw;
            // The COMMIT may or may not have reached the server: not a failure yet. This
            // connection goes (closed, never back to the pool) and the look-up takes another.
            logger_.error("Se perdió la conexión al confirmar la venta " + code + ": " + e.what());
            conn.discard();
            conn.close();
            Outcome lost = confirm_lost_commit(*this, code, sale);
            // Known not stored (its server went away before it committed): it runs again from
            // the start, on the server the pool moves to, as if the connection had dropped earlier.
            if (!lost.ok && lost.message.rfind("La venta no se guardó", 0) == 0 && retry_can_run_again()) {
                forget_commit_attempt();
                code_to_run_again() = code;
                throw DbError(lost.message, DbFault::LostConnection, 2013);
            }
            return lost;
        }
        return Outcome::success(code, "Venta " + code + " registrada");
    } catch (const std::exception& e) {
        rethrow_if_retrying(e);
        logger_.error(std::string("Error al registrar venta: ") + e.what());
        return Outcome::failure(fault_message(e));
    }
}

}  // namespace vendara

namespace vendara::seam {

SaleCommitHook& sale_commit_hook() {
    thread_local SaleCommitHook hook;
    return hook;
}

}  // namespace vendara::seam
