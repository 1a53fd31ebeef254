/*
 * Reads a product's movement history and corrects stock, either by signed adjustments or by
 * physical counts. Both corrections check all their input before a connection is opened, then run
 * in one store_writes transaction. There each line locks its product, works out the new stock,
 * updates it and writes the difference to the ledger, in that order. An exception on one line
 * undoes the lines before it and becomes the failure text. preview_count shows what a count would
 * change without writing, and ledger_mismatches compares stock with the sum of the movements.
 */
#include "repositories/stock_movement_repository.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "repositories/stock_ledger.h"
#include "repositories/store_writes.h"
#include "util/clock.h"
#include "util/money.h"
#include "util/pynum.h"
#include "util/strings.h"

namespace vendara {

namespace {

std::string text_of(const Value& v) { return v.is_null() ? std::string() : v.as_text(); }
double number_of(const Value& v) { return v.is_null() ? 0.0 : v.as_double(); }

struct LockedProduct {
    std::string nombre;
    double stock = 0;
    double costo = 0;
};

// Must run inside the write's transaction. On MySQL, FOR UPDATE holds the row until the
// transaction ends, so the stock read here is still the stock when the new value is written.
// SQLite has no such clause and relies on the write lock taken when the transaction began. A
// missing product throws, which rolls back the whole set.
LockedProduct lock_product(UniversalConnection& conn, int64_t id) {
    auto row = conn.execute(std::string("SELECT producto_nombre, producto_stock_total, producto_precio_compra FROM "
                                        "producto WHERE producto_id = %s") +
                                (conn.engine() == "mysql" ? " FOR UPDATE" : ""),
                            {id})
                   .fetchone();
    if (!row) throw std::runtime_error("El producto " + std::to_string(id) + " no existe.");
    return {text_of((*row)[0]), number_of((*row)[1]), number_of((*row)[2])};
}

}  // namespace

// Each filter adds its condition and its parameter together, because the placeholders are filled
// by position.
std::vector<StockMovement> StockMovementRepository::get_kardex(const KardexQuery& q) {
    std::string sql =
        "SELECT m.movimiento_id, m.producto_id, m.movimiento_fecha, m.movimiento_tipo, m.movimiento_cantidad, "
        "m.movimiento_stock_resultante, m.movimiento_costo_unitario, m.movimiento_referencia, m.usuario_id, "
        "m.movimiento_motivo FROM inventario_movimiento m WHERE m.producto_id = %s";
    Params params{q.producto_id};
    // The dates are text "YYYY-MM-DD HH:MM:SS": a day range compares with the day's bounds.
    if (q.desde) {
        sql += " AND m.movimiento_fecha >= %s";
        params.push_back(*q.desde);
    }
    if (q.hasta) {
        sql += " AND m.movimiento_fecha <= %s";
        // A bare day sorts before the same day with a time, so without the suffix the last day's
        // movements would be left out.
        params.push_back(*q.hasta + " 23:59:59");
    }
    if (q.tipo) {
        sql += " AND m.movimiento_tipo = %s";
        params.push_back(*q.tipo);
    }
    // Ids ascend, so the limit keeps the oldest movements of the range. A limit of zero or less
    // becomes 1.
    sql += " ORDER BY m.movimiento_id LIMIT " + std::to_string(std::max<int64_t>(1, q.limit));
    auto conn = get_connection();
    // The few users by key, instead of a join on every movement of a long history.
    std::map<int64_t, std::string> users;
    for (const Row& u : conn.execute("SELECT usuario_id, usuario_nombre, usuario_apellido FROM usuario").fetchall())
        users[u[0].as_int()] = trim(text_of(u[1]) + " " + text_of(u[2]));
    Rows rows = conn.execute(sql, params).fetchall();
    std::vector<StockMovement> out;
    out.reserve(rows.size());
    for (const Row& r : rows) {
        StockMovement m;
        m.id = r[0].as_int();
        m.producto_id = r[1].as_int();
        m.fecha = text_of(r[2]);
        m.tipo = text_of(r[3]);
        m.cantidad = number_of(r[4]);
        m.stock_resultante = number_of(r[5]);
        m.costo_unitario = number_of(r[6]);
        m.referencia = text_of(r[7]);
        // A movement without a user leaves usuario_id empty. An id missing from the user table
        // keeps the id and gets no name.
        if (!r[8].is_null()) {
            m.usuario_id = r[8].as_int();
            if (auto it = users.find(*m.usuario_id); it != users.end()) m.usuario = it->second;
        }
        m.motivo = text_of(r[9]);
        out.push_back(std::move(m));
    }
    return out;
}

Result StockMovementRepository::apply_adjustments(const std::vector<StockAdjustmentLine>& lines,
                                                  const std::string& motivo_in, const std::string& nota_in,
                                                  std::optional<int64_t> usuario_id) {
    const std::string motivo = trim(motivo_in), nota = trim(nota_in);
    const auto& reasons = adjustment_reasons();
    if (std::find(reasons.begin(), reasons.end(), motivo) == reasons.end())
        return Result::failure("Elija el motivo del ajuste.");
    if (lines.empty()) return Result::failure("No hay productos que ajustar.");
    // The check uses the rounded quantity because that is what gets applied: 0.0004 rounds to 0
    // and is refused. NaN and infinity are refused too.
    for (const auto& l : lines)
        if (!std::isfinite(l.cantidad) || round_to(l.cantidad, 3) == 0)
            return Result::failure("Cada ajuste debe tener una cantidad distinta de cero.");
    const std::string why = nota.empty() ? motivo : motivo + ": " + nota;
    const std::string reference = "AJ-" + now_local("%Y%m%d%H%M%S");
    size_t n = lines.size();
    return store_writes::in_transaction(
        *this, n == 1 ? "Ajuste aplicado." : "Ajustes aplicados a " + std::to_string(n) + " productos.",
        [&](UniversalConnection& conn) {
            for (const auto& l : lines) {
                // The stock is read again for each line, so a product listed twice builds on its
                // earlier line. With 5 in stock and two lines of -3, the first leaves 2, the
                // second reaches -1 and throws, and the first is undone.
                LockedProduct p = lock_product(conn, l.producto_id);
                const double q = round_to(l.cantidad, 3);
                // Rounding the sum drops binary residue: 0.3 - 0.1 gives 0.19999999999999998,
                // which becomes 0.2.
                const double after = round_to(p.stock + q, 3);
                if (after < 0)
                    throw std::runtime_error("El ajuste dejaría el stock de «" + p.nombre + "» en negativo (hay " +
                                             pynum(p.stock) + ").");
                // Negative zero compares equal to 0, so this stores a plain zero in its place.
                conn.execute("UPDATE producto SET producto_stock_total = %s WHERE producto_id = %s",
                             {after == 0 ? 0.0 : after, l.producto_id});
                // The movement is the real change, not q, so that the movements still add up when
                // the old stock had finer decimals: from 1.0004, adding 1 stores 2 and records
                // 0.9996.
                write_stock_movement(conn, l.producto_id, movement_type::ADJUSTMENT, after - p.stock,
                                     {reference, usuario_id, why});
            }
        });
}

std::vector<CountDifference> StockMovementRepository::preview_count(const std::vector<StockAdjustmentLine>& counted) {
    std::vector<CountDifference> out;
    // With no ids the query would end in "IN ()", which MySQL rejects.
    if (counted.empty()) return out;
    std::string sql = "SELECT producto_id, producto_codigo, producto_nombre, producto_stock_total, producto_precio_compra "
                      "FROM producto WHERE producto_id IN (";
    Params ids;
    for (size_t i = 0; i < counted.size(); ++i) {
        sql += i ? ", %s" : "%s";
        ids.push_back(counted[i].producto_id);
    }
    sql += ")";
    auto conn = get_connection();
    std::map<int64_t, Row> found;
    for (Row& r : conn.execute(sql, ids).fetchall()) found.emplace(r[0].as_int(), r);
    // Walking the counted lines keeps the caller's order. A product that no longer exists is
    // skipped here, while apply_count fails on it.
    for (const auto& c : counted) {
        auto it = found.find(c.producto_id);
        if (it == found.end()) continue;
        CountDifference d;
        d.producto_id = c.producto_id;
        d.codigo = text_of(it->second[1]);
        d.nombre = text_of(it->second[2]);
        d.sistema = number_of(it->second[3]);
        d.contado = round_to(c.cantidad, 3);
        // Negative means goods are missing: 7.5 counted against 10 in the system gives -2.5, and
        // at a cost of 2.40 a value of -6.00.
        d.diferencia = round_to(d.contado - d.sistema, 3);
        d.costo = number_of(it->second[4]);
        d.valor = round_to(d.diferencia * d.costo, 2);
        out.push_back(std::move(d));
    }
    return out;
}

Result StockMovementRepository::apply_count(const std::vector<StockAdjustmentLine>& counted,
                                            std::optional<int64_t> usuario_id) {
    if (counted.empty()) return Result::failure("No hay productos contados.");
    // Zero is a valid count, unlike a zero adjustment: it empties the product's stock.
    for (const auto& c : counted)
        if (!std::isfinite(c.cantidad) || round_to(c.cantidad, 3) < 0)
            return Result::failure("Una cantidad contada no puede ser negativa.");
    const std::string reference = "TI-" + now_local("%Y%m%d%H%M%S");
    int changed = 0;
    // The success text is left empty because the number of changed products is known only after
    // the body has run. The message is built below from `changed`, which the body fills by
    // reference.
    Result r = store_writes::in_transaction(*this, "", [&](UniversalConnection& conn) {
        changed = 0;
        for (const auto& c : counted) {
            LockedProduct p = lock_product(conn, c.producto_id);
            const double contado = round_to(c.cantidad, 3);
            // A product whose count matches gets no update and no movement, and does not count as
            // changed.
            if (round_to(contado - p.stock, 3) == 0) continue;
            conn.execute("UPDATE producto SET producto_stock_total = %s WHERE producto_id = %s",
                         {contado, c.producto_id});
            write_stock_movement(conn, c.producto_id, movement_type::COUNT, contado - p.stock,
                                 {reference, usuario_id, "Toma de inventario"});
            ++changed;
        }
    });
    if (!r.ok) return r;
    if (changed == 0) return Result::success("Toma de inventario " + reference + ": el conteo coincide con el sistema.");
    return Result::success("Toma de inventario " + reference + " aplicada: " + std::to_string(changed) +
                           (changed == 1 ? " producto ajustado." : " productos ajustados."));
}

std::vector<LedgerMismatch> StockMovementRepository::ledger_mismatches() {
    auto conn = get_connection();
    // The left join keeps products with no movements, whose sum is taken as 0: a stock of 4
    // without movements is reported as 4 against 0.
    Rows rows = conn.execute("SELECT p.producto_id, COALESCE(p.producto_stock_total, 0), COALESCE(m.total, 0) FROM "
                             "producto p LEFT JOIN (SELECT producto_id, SUM(movimiento_cantidad) AS total FROM "
                             "inventario_movimiento GROUP BY producto_id) m ON m.producto_id = p.producto_id")
                     .fetchall();
    std::vector<LedgerMismatch> out;
    for (const Row& r : rows) {
        double stock = number_of(r[1]), sum = number_of(r[2]);
        // The extra 1e-9 keeps a difference of exactly one thousandth within the tolerance when
        // binary arithmetic puts it slightly above.
        if (std::fabs(stock - sum) > 0.001 + 1e-9) out.push_back({r[0].as_int(), stock, sum});
    }
    return out;
}

}  // namespace vendara
