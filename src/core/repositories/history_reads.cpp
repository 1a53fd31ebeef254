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
    Where w = history_where(filter, cursor.upto_id);
    const bool up = cursor.oldest_first;
    w.sql += up ? " AND v.venta_id >= %s" : " AND v.venta_id <= %s";
    w.params.push_back(*cursor.from_id);
    if (cursor.stop_id) {
        w.sql += up ? " AND v.venta_id < %s" : " AND v.venta_id > %s";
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
    Where w = history_where(filter, cursor.upto_id);
    const bool ascending = cursor.after_id.has_value() || cursor.from_oldest;
    if (cursor.before_id) {
        w.sql += " AND v.venta_id < %s";
        w.params.push_back(*cursor.before_id);
    }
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

HistoryKeys history_keys(UniversalConnection& conn, const HistoryFilter& filter, int64_t upto_id, int64_t page_size,
                         bool oldest_first, std::optional<int64_t> at_most) {
    HistoryKeys k;
    k.upto_id = upto_id;
    k.page_size = page_size;
    k.oldest_first = oldest_first;
    if (upto_id <= 0 || page_size <= 0) return k;
    Where w = history_where(filter, upto_id);
    const std::string from = (w.needs_names ? std::string(kNames) : std::string(" FROM venta v")) + " WHERE " + w.sql;
    const std::string order = oldest_first ? " ORDER BY v.venta_id ASC" : " ORDER BY v.venta_id DESC";
    if (at_most) {
        // The first sales of the list only, down its key: what opening a list costs does not
        // depend on how long the history behind it is.
        w.params.push_back(*at_most + 1);
        const Rows ids = conn.execute("SELECT v.venta_id" + from + order + " LIMIT %s", w.params).fetchall();
        const int64_t n = static_cast<int64_t>(ids.size());
        k.complete = n <= *at_most;
        k.shown = std::min(n, *at_most);
        for (int64_t i = 0; i < k.shown; i += page_size) k.page_keys.push_back(ids[static_cast<size_t>(i)][0].as_int());
        return k;
    }
    // Every page's first id in one pass down the key, numbered by the engine: only one row per
    // page comes back, with the count of the whole list beside it.
    const std::string every = conn.engine() == "mysql" ? "MOD(k.rn - 1, %s) = 0" : "(k.rn - 1) % %s = 0";
    w.params.push_back(page_size);
    const std::string sql = "SELECT k.venta_id, k.n FROM (SELECT v.venta_id, ROW_NUMBER() OVER (" + order.substr(1) +
                            ") AS rn, COUNT(*) OVER () AS n" + from + ") k WHERE " + every + " ORDER BY k.rn";
    const Rows rows = conn.execute(sql, w.params).fetchall();
    k.page_keys.reserve(rows.size());
    for (const Row& r : rows) k.page_keys.push_back(r[0].as_int());
    k.shown = rows.empty() ? 0 : rows.front()[1].as_int();
    return k;
}

}  // namespace vendara::report_reads
