/*
 * Keeps suppliers and their purchases, and moves product stock and cost along with each purchase.
 * Recording writes the purchase's head, then for each line raises the stock, averages the cost in
 * dollars, stores the cost before and after on the detail row and logs a stock movement. Voiding
 * reads those stored costs back to undo the lines, then marks the head. The writes run in
 * store_writes::in_transaction, where a lambda throws to refuse, so checks made halfway through
 * the lines can still stop the whole operation. The purchase reads share one column list and one
 * row reader.
 */
#include "repositories/purchase_repository.h"

#include <cmath>
#include <stdexcept>

#include "records/stock_movement.h"
#include "repositories/stock_ledger.h"
#include "repositories/store_writes.h"
#include "util/clock.h"
#include "util/money.h"
#include "util/pynum.h"
#include "util/strings.h"

namespace vendara {

namespace {

// NULL columns read as empty text here and as zero in number_of, so callers need no test of their
// own.
std::string text_of(const Value& v) { return v.is_null() ? std::string() : v.as_text(); }
double number_of(const Value& v) { return v.is_null() ? 0.0 : v.as_double(); }

// The dollar value of an amount of the purchase's currency.
double to_usd(double amount, const std::string& moneda, double tasa) { return moneda == "VES" ? amount / tasa : amount; }

// Purchase 12 with invoice A-7 gives "Compra 12 (factura A-7)". Recording and voiding both build
// it from the trimmed invoice number, so the two movements of a purchase carry the same reference.
std::string purchase_reference(int64_t id, const std::string& factura) {
    return "Compra " + std::to_string(id) + (factura.empty() ? "" : " (factura " + factura + ")");
}

// summary_from_row reads these columns by position, so the order here and there must change
// together. The LEFT JOIN keeps purchases without a supplier, and the subquery counts the lines
// without repeating the head for each one.
const char* const kPurchaseColumns =
    "SELECT c.compra_id, c.compra_fecha, c.proveedor_id, pr.proveedor_nombre, c.compra_factura, "
    "c.compra_fecha_factura, c.compra_moneda, c.compra_tasa, c.compra_total, c.compra_total_usd, c.compra_estado, "
    "c.compra_anulacion_motivo, (SELECT COUNT(*) FROM compra_detalle d WHERE d.compra_id = c.compra_id) AS lineas "
    "FROM compra c LEFT JOIN proveedor pr ON pr.proveedor_id = c.proveedor_id";

PurchaseSummary summary_from_row(const Row& r) {
    PurchaseSummary s;
    s.id = r[0].as_int();
    s.fecha = text_of(r[1]);
    if (!r[2].is_null()) s.proveedor_id = r[2].as_int();
    s.proveedor = text_of(r[3]);
    s.factura = text_of(r[4]);
    s.fecha_factura = text_of(r[5]);
    s.moneda = text_of(r[6]);
    // A missing rate counts as 1; number_of would give 0 and wipe out the bolívar total below.
    s.tasa = r[7].is_null() ? 1.0 : r[7].as_double();
    s.total = number_of(r[8]);
    s.total_usd = number_of(r[9]);
    s.total_bs = s.moneda == "VES" ? s.total : round_to(s.total * s.tasa, 2);
    s.estado = text_of(r[10]);
    s.anulacion_motivo = text_of(r[11]);
    s.lineas = r[12].as_int();
    return s;
}

}  // namespace

// 10 in stock at 2.00 and 5 more at 3.50 give (20 + 17.50) / 15 = 2.50. A stock of -4 counts as 0,
// so the same delivery would simply set the cost to 3.50.
double weighted_average_cost(double stock, double costo, double cantidad, double costo_usd) {
    const double had = std::max(0.0, stock);
    // Avoids a division by zero when there is neither stock nor delivery.
    if (had + cantidad <= 0) return round_to(costo_usd, 2);
    return round_to((had * costo + cantidad * costo_usd) / (had + cantidad), 2);
}

std::vector<Supplier> PurchaseRepository::get_suppliers(const std::string& search, bool todos) {
    // "WHERE 1 = 1" lets every optional filter below begin with AND.
    std::string sql = "SELECT proveedor_id, proveedor_nombre, proveedor_rif, proveedor_telefono, proveedor_contacto, "
                      "proveedor_notas, proveedor_activo FROM proveedor WHERE 1 = 1";
    Params params;
    // A supplier whose flag is NULL counts as active, the same rule the row reading applies below.
    if (!todos) sql += " AND COALESCE(proveedor_activo, 1) = 1";
    // A search of spaces alone filters nothing.
    if (!trim(search).empty()) {
        std::string like = "%" + trim(search) + "%";
        sql += " AND (proveedor_nombre LIKE %s OR proveedor_rif LIKE %s OR proveedor_contacto LIKE %s)";
        params = {like, like, like};
    }
    sql += " ORDER BY proveedor_nombre";
    auto conn = get_connection();
    std::vector<Supplier> out;
    for (const Row& r : conn.execute(sql, params).fetchall()) {
        Supplier s;
        s.id = r[0].as_int();
        s.nombre = text_of(r[1]);
        s.rif = text_of(r[2]);
        s.telefono = text_of(r[3]);
        s.contacto = text_of(r[4]);
        s.notas = text_of(r[5]);
        s.activo = r[6].is_null() || r[6].as_int() != 0;
        out.push_back(std::move(s));
    }
    return out;
}

ResultOf<int64_t> PurchaseRepository::save_supplier(const Supplier& s) {
    using Out = ResultOf<int64_t>;
    const std::string nombre = trim(s.nombre);
    if (nombre.empty()) return Out::failure("El nombre del proveedor es obligatorio.");
    // Declared outside the lambda so that the key of a new supplier outlives it; on an update it
    // stays the given id.
    int64_t id = s.id;
    Result r = store_writes::in_transaction(*this, "", [&](UniversalConnection& conn) {
        Params values{nombre, trim(s.rif), trim(s.telefono), trim(s.contacto), s.notas, s.activo ? 1 : 0};
        if (s.id == 0) {
            id = conn.execute("INSERT INTO proveedor (proveedor_nombre, proveedor_rif, proveedor_telefono, "
                              "proveedor_contacto, proveedor_notas, proveedor_activo) VALUES (%s, %s, %s, %s, %s, %s)",
                              values)
                     .lastrowid();
        } else {
            // An UPDATE that matches no row raises no error, so without this lookup a missing
            // supplier would be reported as updated.
            if (!conn.execute("SELECT 1 FROM proveedor WHERE proveedor_id = %s", {s.id}).fetchone())
                throw std::runtime_error("El proveedor no existe.");
            // The id goes last to fill the WHERE placeholder, which lets both statements share the
            // list before it.
            values.push_back(s.id);
            conn.execute("UPDATE proveedor SET proveedor_nombre = %s, proveedor_rif = %s, proveedor_telefono = %s, "
                         "proveedor_contacto = %s, proveedor_notas = %s, proveedor_activo = %s WHERE proveedor_id = %s",
                         values);
        }
    });
    if (!r.ok) return Out::failure(r.message);
    // The confirmation is chosen here, where the id can travel with it; in_transaction was given
    // an empty text for that reason.
    return Out::success(id, s.id == 0 ? "Proveedor registrado." : "Proveedor actualizado.");
}

ResultOf<int64_t> PurchaseRepository::record_purchase(const PurchaseData& p, std::optional<int64_t> usuario_id) {
    using Out = ResultOf<int64_t>;
    if (p.moneda != "USD" && p.moneda != "VES") return Out::failure("La moneda de la compra debe ser USD o VES.");
    // The rate divides every bolívar amount, so zero, negative, infinite and NaN values are
    // refused before anything is written.
    if (p.moneda == "VES" && (!std::isfinite(p.tasa) || p.tasa <= 0))
        return Out::failure("Indique la tasa de cambio de la factura en bolívares.");
    if (p.lineas.empty()) return Out::failure("La compra no tiene productos.");
    // A dollar purchase is stored with rate 1, whatever rate came in.
    const double tasa = p.moneda == "VES" ? p.tasa : 1.0;
    int64_t id = 0;
    Result r = store_writes::in_transaction(*this, "", [&](UniversalConnection& conn) {
        std::string proveedor;
        if (p.proveedor_id) {
            auto row = conn.execute("SELECT proveedor_nombre FROM proveedor WHERE proveedor_id = %s", {*p.proveedor_id})
                           .fetchone();
            if (!row) throw std::runtime_error("El proveedor no existe.");
            // Kept for the stock movements, which carry the supplier's name as text.
            proveedor = text_of((*row)[0]);
        }
        double total = 0;
        // Quantity and cost are rounded before they are multiplied, as the detail rows store them:
        // 3 at 1.333 counts as 3 x 1.33 = 3.99.
        for (const PurchaseLine& l : p.lineas) total += round_to(round_to(l.cantidad, 3) * round_to(l.costo_unitario, 2), 2);
        total = round_to(total, 2);
        // Converted from the sum, not added up from the lines, so cents may differ: three lines of
        // 1.00 VES at rate 30 give 0.10 here, but 0.03 on each detail row.
        const double total_usd = round_to(to_usd(total, p.moneda, tasa), 2);
        // The head goes in first because the detail rows and the movements' reference need its id.
        id = conn.execute("INSERT INTO compra (proveedor_id, compra_factura, compra_fecha_factura, compra_fecha, "
                          "compra_moneda, compra_tasa, compra_total, compra_total_usd, usuario_id, compra_estado) "
                          "VALUES (%s, %s, %s, %s, %s, %s, %s, %s, %s, %s)",
                          {p.proveedor_id ? Value(*p.proveedor_id) : Value(), trim(p.factura), trim(p.fecha_factura),
                           now_local("%Y-%m-%d %H:%M:%S"), p.moneda, tasa, total, total_usd,
                           usuario_id ? Value(*usuario_id) : Value(), std::string(PURCHASE_STATE_RECORDED)})
                 .lastrowid();
        const std::string reference = purchase_reference(id, trim(p.factura));
        // On MySQL the product row stays locked until the transaction ends, so the stock and cost
        // averaged below cannot change under it. SQLite has no such clause.
        const std::string lock = conn.engine() == "mysql" ? " FOR UPDATE" : "";
        for (const PurchaseLine& l : p.lineas) {
            const double q = round_to(l.cantidad, 3);
            const double cost = round_to(l.costo_unitario, 2);
            // Read again for each line: when a product appears twice, the second line averages
            // over the stock and cost the first one left.
            auto row = conn.execute("SELECT producto_nombre, producto_stock_total, producto_precio_compra FROM producto "
                                    "WHERE producto_id = %s" + lock,
                                    {l.producto_id})
                           .fetchone();
            if (!row) throw std::runtime_error("El producto «" + l.nombre + "» ya no existe.");
            const double stock = number_of((*row)[1]), before = number_of((*row)[2]);
            // Left unrounded, since a unit may cost less than a cent: 0.30 VES at rate 40 is
            // 0.0075 dollars.
            const double unit_usd = to_usd(cost, p.moneda, tasa);
            const double average = weighted_average_cost(stock, before, q, unit_usd);
            conn.execute("UPDATE producto SET producto_stock_total = ROUND(producto_stock_total + %s, 3), "
                         "producto_precio_compra = %s WHERE producto_id = %s",
                         {q, average, l.producto_id});
            // costo_anterior and costo_resultante are what void_purchase later needs to put the
            // cost back.
            conn.execute("INSERT INTO compra_detalle (compra_id, producto_id, cantidad, costo_unitario, "
                         "costo_unitario_usd, total_usd, costo_anterior, costo_resultante) VALUES (%s, %s, %s, %s, %s, "
                         "%s, %s, %s)",
                         {id, l.producto_id, q, cost, unit_usd, round_to(q * unit_usd, 2), before, average});
            // The movement is the change after rounding, not plain q: a stock of 1.2344 plus 1
            // becomes 2.234, so 0.9996 is logged and the history still adds up to the stock.
            write_stock_movement(conn, l.producto_id, movement_type::PURCHASE, round_to(stock + q, 3) - stock,
                                 {reference, usuario_id, proveedor, round_to(unit_usd, 4)});
        }
    });
    if (!r.ok) return Out::failure(r.message);
    return Out::success(id, "Compra " + std::to_string(id) + " registrada.");
}

Result PurchaseRepository::void_purchase(int64_t compra_id, const std::string& motivo_in,
                                         std::optional<int64_t> usuario_id) {
    const std::string motivo = trim(motivo_in);
    if (motivo.empty()) return Result::failure("Indique el motivo de la anulación.");
    const std::string lock = engine_ == "mysql" ? " FOR UPDATE" : "";
    return store_writes::in_transaction(
        *this, "Compra " + std::to_string(compra_id) + " anulada.", [&](UniversalConnection& conn) {
            // The lock on the head makes a second void of the same purchase wait on MySQL and then
            // find it already voided, so the stock is not taken out twice.
            auto head = conn.execute("SELECT compra_estado, compra_factura FROM compra WHERE compra_id = %s" + lock,
                                     {compra_id})
                            .fetchone();
            if (!head) throw std::runtime_error("La compra no existe.");
            if (text_of((*head)[0]) == PURCHASE_STATE_VOIDED) throw std::runtime_error("La compra ya estaba anulada.");
            const std::string reference = purchase_reference(compra_id, text_of((*head)[1]));
            // Going through the lines in product order makes two voids running at once lock shared
            // products in the same order, so they do not block each other over them.
            Rows lines = conn.execute("SELECT producto_id, cantidad, costo_unitario_usd, costo_anterior, costo_resultante FROM "
                                      "compra_detalle WHERE compra_id = %s ORDER BY producto_id, detalle_id",
                                      {compra_id})
                             .fetchall();
            for (const Row& l : lines) {
                const int64_t pid = l[0].as_int();
                const double q = number_of(l[1]), unit_usd = number_of(l[2]), previous = number_of(l[3]);
                const double left_by_it = number_of(l[4]);
                auto row = conn.execute("SELECT producto_nombre, producto_stock_total, producto_precio_compra FROM "
                                        "producto WHERE producto_id = %s" + lock,
                                        {pid})
                               .fetchone();
                if (!row) continue;  // the product is gone, and its stock with it
                const double stock = number_of((*row)[1]), cost = number_of((*row)[2]);
                // The small tolerance keeps floating-point noise from refusing a stock that equals
                // the delivery. One product short stops the void for all lines.
                if (stock + 1e-9 < q)
                    throw std::runtime_error("No se puede anular: de «" + text_of((*row)[0]) + "» quedan " +
                                             pynum(stock) + " y la compra trajo " + pynum(q) + ".");
                const double left = round_to(stock - q, 3);
                // The average without this delivery; the cost before it when nothing else is left.
                // Nothing moved the cost since: the cost before it, exactly. Otherwise the average without it.
                double undone = previous;
                // Say 10 at 2.00 became 15 at 2.50 with 5 at 3.50: while the cost is still 2.50,
                // it returns to 2.00. If 5 more at 4.50 then made it 20 at 3.00, the result is (60
                // - 17.50) / 15 = 2.83, as if this delivery had never come.
                if (left > 0 && cost != left_by_it) undone = round_to((stock * cost - q * unit_usd) / left, 2);
                // Written as a negation so that NaN is caught too. A cost lowered by hand can push
                // the result below zero: 6 at 1.00 less 5 at 3.50 gives -11.50, and the earlier
                // cost is used instead.
                if (!(undone >= 0)) undone = previous;
                // A stock short of q by mere noise may round to negative zero; the comparison
                // stores a plain 0.
                conn.execute("UPDATE producto SET producto_stock_total = %s, producto_precio_compra = %s WHERE "
                             "producto_id = %s",
                             {left == 0 ? 0.0 : left, undone, pid});
                // The difference is negative here, and the reason for the void takes the place the
                // supplier's name has in a purchase's movement.
                write_stock_movement(conn, pid, movement_type::PURCHASE_VOID, left - stock,
                                     {reference, usuario_id, motivo, round_to(unit_usd, 4)});
            }
            // The purchase and its lines stay in the store; the state written here is what the
            // check above tests on a later attempt.
            conn.execute("UPDATE compra SET compra_estado = %s, compra_anulacion_motivo = %s, compra_anulacion_fecha = %s, "
                         "compra_anulacion_usuario_id = %s WHERE compra_id = %s",
                         {std::string(PURCHASE_STATE_VOIDED), motivo, now_local("%Y-%m-%d %H:%M:%S"),
                          usuario_id ? Value(*usuario_id) : Value(), compra_id});
        });
}

std::vector<PurchaseSummary> PurchaseRepository::get_purchases(const std::optional<std::string>& desde,
                                                               const std::optional<std::string>& hasta,
                                                               std::optional<int64_t> proveedor_id) {
    std::string sql = std::string(kPurchaseColumns) + " WHERE 1 = 1";
    Params params;
    if (desde) {
        sql += " AND c.compra_fecha >= %s";
        params.push_back(*desde);
    }
    if (hasta) {
        sql += " AND c.compra_fecha <= %s";
        // Purchase dates are stored with their time and compare in text order, so a bare
        // "2024-05-10" would leave out "2024-05-10 09:30:00" of that same day. The lower bound
        // needs no time, as the bare day sorts before all of its hours.
        params.push_back(*hasta + " 23:59:59");
    }
    if (proveedor_id) {
        sql += " AND c.proveedor_id = %s";
        params.push_back(*proveedor_id);
    }
    // The id stands for the order of recording and also separates purchases saved within the same
    // second.
    sql += " ORDER BY c.compra_id DESC";
    auto conn = get_connection();
    std::vector<PurchaseSummary> out;
    for (const Row& r : conn.execute(sql, params).fetchall()) out.push_back(summary_from_row(r));
    return out;
}

std::optional<PurchaseDetail> PurchaseRepository::get_purchase(int64_t compra_id) {
    auto conn = get_connection();
    auto head = conn.execute(std::string(kPurchaseColumns) + " WHERE c.compra_id = %s", {compra_id}).fetchone();
    // An unknown id gives none, not an error.
    if (!head) return std::nullopt;
    PurchaseDetail d;
    d.compra = summary_from_row(*head);
    // The LEFT JOIN keeps lines whose product has since been deleted, with an empty code and name.
    // detalle_id gives the order in which the lines were recorded.
    for (const Row& r : conn.execute("SELECT d.producto_id, p.producto_codigo, p.producto_nombre, d.cantidad, "
                                     "d.costo_unitario, d.costo_unitario_usd, d.total_usd FROM compra_detalle d LEFT "
                                     "JOIN producto p ON p.producto_id = d.producto_id WHERE d.compra_id = %s ORDER BY "
                                     "d.detalle_id",
                                     {compra_id})
                             .fetchall()) {
        PurchaseDetailLine l;
        l.producto_id = r[0].as_int();
        l.codigo = text_of(r[1]);
        l.nombre = text_of(r[2]);
        l.cantidad = number_of(r[3]);
        l.costo_unitario = number_of(r[4]);
        l.costo_unitario_usd = number_of(r[5]);
        l.total_usd = number_of(r[6]);
        d.lineas.push_back(std::move(l));
    }
    return d;
}

}  // namespace vendara
