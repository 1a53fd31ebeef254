// The sales history: pages by key under a filter, and the totals of what the filter shows.
#include <algorithm>

#include "repositories/report_reads.h"
#include "repositories/sale_state.h"
#include "util/money.h"
#include "util/strings.h"

namespace vendara::report_reads {

namespace {

struct Where {
    std::string sql;
    Params params;
    bool needs_names = false;  // the condition reads the cashier's or the client's name
};

std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

Where history_where(const HistoryFilter& f, int64_t upto_id) {
    Where w;
    w.sql = "v.venta_id <= %s";
    w.params.push_back(upto_id);
    if (f.date_from) {
        w.sql += " AND v.venta_fecha >= %s";
        w.params.push_back(*f.date_from);
    }
    if (f.date_to) {
        w.sql += " AND v.venta_fecha <= %s";
        w.params.push_back(*f.date_to);
    }
    if (!f.include_voided) w.sql += " AND " + sale_counts("v");
    if (!f.tipo.empty()) {
        w.sql += " AND v.venta_tipo = %s";
        w.params.push_back(f.tipo);
    }
    if (f.usuario_id) {
        w.sql += " AND v.usuario_id = %s";
        w.params.push_back(*f.usuario_id);
    }
    if (!f.metodo.empty()) {
        if (f.metodo == "Crédito") {
            w.sql += " AND v.venta_tipo = %s";
            w.params.push_back(f.metodo);
        } else {
            // A sale paid partly by the method counts; the change line is not a payment.
            w.sql += " AND EXISTS (SELECT 1 FROM venta_pago p WHERE p.venta_codigo = v.venta_codigo "
                     "AND p.pago_cambio = 0 AND p.metodo_pago_nombre = %s)";
            w.params.push_back(f.metodo);
        }
    }
    const std::string text = trimmed(f.search);
    if (!text.empty()) {
        const std::string pattern = like_pattern(text);
        w.sql += " AND (v.venta_codigo LIKE %s ESCAPE '!' OR u.usuario_nombre LIKE %s ESCAPE '!' "
                 "OR c.cliente_nombre LIKE %s ESCAPE '!' OR c.cliente_numero_documento LIKE %s ESCAPE '!')";
        for (int i = 0; i < 4; ++i) w.params.push_back(pattern);
        w.needs_names = true;
    }
    return w;
}

constexpr const char* kNames =
    " FROM venta v LEFT JOIN usuario u ON v.usuario_id = u.usuario_id LEFT JOIN cliente c ON v.cliente_id = c.cliente_id";

constexpr const char* kPageColumns =
    "SELECT v.venta_id, v.venta_codigo, CONCAT(v.venta_fecha, ' ', v.venta_hora) AS fecha_completa, "
    "COALESCE(u.usuario_nombre, '') AS usuario_nombre, COALESCE(c.cliente_nombre, '') AS cliente_nombre, "
    "v.venta_total, v.venta_total * v.tasa_cambio AS total_bs, v.venta_tipo, v.tasa_cambio, "
    "COALESCE(v.venta_estado, 'completada') AS venta_estado, v.venta_anulacion_motivo";

// A page from its own key, bounded on both sides: a sale voided since the keys were read (and
// so no longer shown) leaves its page one row short instead of pulling the next page's first
// sale into it, so no sale is ever listed twice.
Rows keyed_page(UniversalConnection& conn, const HistoryFilter& filter, const HistoryCursor& cursor, int64_t limit) {
    // One upper bound only: given two, SQLite ranges its key walk on the first and filters by
    // the second, walking from the newest sale down to the page.
    const bool up = cursor.oldest_first;
    int64_t upper = cursor.upto_id;
    if (!up) upper = std::min(upper, *cursor.from_id);
    if (up && cursor.stop_id) upper = std::min(upper, *cursor.stop_id - 1);
    Where w = history_where(filter, upper);
    if (up) {
        w.sql += " AND v.venta_id >= %s";
        w.params.push_back(*cursor.from_id);
    } else if (cursor.stop_id) {
        w.sql += " AND v.venta_id > %s";
        w.params.push_back(*cursor.stop_id);
    }
    std::string sql = std::string(kPageColumns) + kNames + " WHERE " + w.sql +
                      (up ? " ORDER BY v.venta_id ASC" : " ORDER BY v.venta_id DESC") + " LIMIT %s";
    w.params.push_back(limit);
    return conn.execute(sql, w.params).fetchall();
}

}  // namespace

std::string like_pattern(const std::string& text) {
    std::string out = "%";
    for (char ch : text) {
        if (ch == '%' || ch == '_' || ch == '!') out += '!';
        out += ch;
    }
    return out + "%";
}

int64_t newest_sale_id(UniversalConnection& conn) {
    auto row = conn.execute("SELECT MAX(venta_id) FROM venta").fetchone();
    return row && !(*row)[0].is_null() ? (*row)[0].as_int() : 0;
}

Rows history_page(UniversalConnection& conn, const HistoryFilter& filter, const HistoryCursor& cursor, int64_t limit) {
    if (limit <= 0 || cursor.upto_id <= 0) return {};
    if (cursor.from_id) return keyed_page(conn, filter, cursor, limit);
    // The ids below before_id as the list's one upper bound (see keyed_page).
    Where w = history_where(filter, cursor.before_id ? std::min(cursor.upto_id, *cursor.before_id - 1) : cursor.upto_id);
    const bool ascending = cursor.after_id.has_value() || cursor.from_oldest;
    if (cursor.after_id) {
        w.sql += " AND v.venta_id > %s";
        w.params.push_back(*cursor.after_id);
    }
    std::string sql =
        "SELECT v.venta_id, v.venta_codigo, CONCAT(v.venta_fecha, ' ', v.venta_hora) AS fecha_completa, "
        "COALESCE(u.usuario_nombre, '') AS usuario_nombre, COALESCE(c.cliente_nombre, '') AS cliente_nombre, "
        "v.venta_total, v.venta_total * v.tasa_cambio AS total_bs, v.venta_tipo, v.tasa_cambio, "
        "COALESCE(v.venta_estado, 'completada') AS venta_estado, v.venta_anulacion_motivo";
    sql += kNames;
    sql += " WHERE " + w.sql + (ascending ? " ORDER BY v.venta_id ASC" : " ORDER BY v.venta_id DESC") + " LIMIT %s";
    w.params.push_back(limit);
    if (cursor.offset > 0 && !cursor.before_id && !cursor.after_id) {
        sql += " OFFSET %s";
        w.params.push_back(cursor.offset);
    }
    Rows rows = conn.execute(sql, w.params).fetchall();
    if (ascending) std::reverse(rows.begin(), rows.end());
    return rows;
}

int64_t history_count(UniversalConnection& conn, const HistoryFilter& filter, int64_t upto_id) {
    if (upto_id <= 0) return 0;
    const Where w = history_where(filter, upto_id);
    const std::string sql = "SELECT COUNT(*)" + (w.needs_names ? std::string(kNames) : std::string(" FROM venta v")) +
                            " WHERE " + w.sql;
    auto row = conn.execute(sql, w.params).fetchone();
    return row ? (*row)[0].as_int() : 0;
}

HistoryTotals history_totals(UniversalConnection& conn, const HistoryFilter& filter, int64_t upto_id) {
    HistoryTotals t;
    t.newest_id = upto_id;
    if (upto_id <= 0) return t;
    const Where w = history_where(filter, upto_id);
    const std::string counts = sale_counts("v");
    std::string sql = "SELECT COUNT(*), COALESCE(SUM(CASE WHEN " + counts + " THEN 1 ELSE 0 END), 0), " +
                      "COALESCE(SUM(CASE WHEN " + counts + " THEN v.venta_total ELSE 0 END), 0), " +
                      "COALESCE(SUM(CASE WHEN " + counts + " THEN v.venta_total * v.tasa_cambio ELSE 0 END), 0)";
    sql += w.needs_names ? std::string(kNames) : std::string(" FROM venta v");
    sql += " WHERE " + w.sql;
    auto row = conn.execute(sql, w.params).fetchone();
    if (!row) return t;
    t.shown = (*row)[0].as_int();
    t.counted = (*row)[1].as_int();
    t.voided = t.shown - t.counted;
    t.total_usd = round_to((*row)[2].as_double(), 2) + 0.0;
    t.total_bs = round_to((*row)[3].as_double(), 2) + 0.0;
    return t;
}

HistoryBlocks history_blocks(UniversalConnection& conn, const HistoryFilter& filter, int64_t upto_id, bool oldest_first,
                             int64_t block_ids) {
    HistoryBlocks b;
    b.block_ids = std::max<int64_t>(1, block_ids);
    b.upto_id = upto_id;
    b.oldest_first = oldest_first;
    if (upto_id <= 0) return b;
    Where w = history_where(filter, upto_id);
    // One pass over the ids the filter keeps, one row back per block (about a thousand for a
    // million sales), instead of one per sale or per page.
    const std::string block = conn.engine() == "mysql" ? "v.venta_id DIV %s" : "v.venta_id / %s";
    Params params{b.block_ids};
    params.insert(params.end(), w.params.begin(), w.params.end());
    const std::string sql = "SELECT " + block + " AS bloque, COUNT(*)" +
                            (w.needs_names ? std::string(kNames) : std::string(" FROM venta v")) + " WHERE " + w.sql +
                            " GROUP BY bloque ORDER BY bloque" + (oldest_first ? " ASC" : " DESC");
    for (const Row& r : conn.execute(sql, params).fetchall()) {
        b.blocks.push_back({r[0].as_int(), r[1].as_int()});
        b.shown += r[1].as_int();
    }
    return b;
}

std::optional<int64_t> history_key_at(UniversalConnection& conn, const HistoryFilter& filter, const HistoryBlocks& blocks,
                                      int64_t row) {
    if (row < 0 || row >= blocks.shown) return std::nullopt;
    int64_t before = 0;
    for (const HistoryBlock& bl : blocks.blocks) {
        if (row >= before + bl.count) {
            before += bl.count;
            continue;
        }
        // The row lies in this block: a walk of its ids only, at most block_ids of them.
        const int64_t lo = bl.number * blocks.block_ids, hi = lo + blocks.block_ids - 1;
        Where w = history_where(filter, std::min(blocks.upto_id, hi));
        w.sql += " AND v.venta_id >= %s";
        w.params.push_back(lo);
        w.params.push_back(row - before);
        const std::string sql = "SELECT v.venta_id" +
                                (w.needs_names ? std::string(kNames) : std::string(" FROM venta v")) + " WHERE " + w.sql +
                                (blocks.oldest_first ? " ORDER BY v.venta_id ASC" : " ORDER BY v.venta_id DESC") +
                                " LIMIT 1 OFFSET %s";
        auto r = conn.execute(sql, w.params).fetchone();
        if (!r) return std::nullopt;  // a sale of the block voided since it was counted
        return (*r)[0].as_int();
    }
    return std::nullopt;
}

}  // namespace vendara::report_reads
