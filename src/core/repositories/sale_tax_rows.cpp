/*
 * Reads the tax settings, works out the tax of cart lines, and writes or reads back the signed tax
 * rows kept per sale code. For a cart, the rates and the included-tax switch are read first, then
 * each line's category picks the rate handed to line_tax. A sale's row has to be stored before its
 * void, because the void is built by negating that row inside SQL. The functions share no state
 * beyond the connection they are given, and none begins or commits a transaction, which stays with
 * the caller.
 */
#include "repositories/sale_tax_rows.h"

#include <map>

#include "records/sale_receipt.h"
#include "util/money.h"

namespace vendara {

namespace {
// The order matters: rates_in_force pairs these keys by position with the general, reducida and
// adicional slots, so reordering one list alone would swap rates.
const char* const kRateKeys[] = {"iva_general", "iva_reducida", "iva_adicional"};
// The day seeded rates apply from: before any sale this program can hold.
const char* const kSeedDay = "2000-01-01";
}  // namespace

// Runs one query per key and takes the newest start day not after `ymd`; two rows with the same
// day are settled by the higher alicuota_id. With rows of 16 from 2000-01-01 and 12 from
// 2024-05-01, the day 2024-04-30 gets 16 and 2024-05-01 gets 12.
TaxRates rates_in_force(UniversalConnection& conn, const std::string& ymd) {
    TaxRates r;
    double* slots[] = {&r.general, &r.reducida, &r.adicional};
    for (int i = 0; i < 3; ++i) {
        auto row = conn.execute("SELECT alicuota FROM iva_alicuota WHERE clave = %s AND vigente_desde <= %s "
                                "ORDER BY vigente_desde DESC, alicuota_id DESC LIMIT 1",
                                {std::string(kRateKeys[i]), ymd})
                       .fetchone();
        // With no row, or a null rate, the slot keeps the value TaxRates was constructed with.
        if (row && !(*row)[0].is_null()) *slots[i] = (*row)[0].as_double();
    }
    return r;
}

// A missing settings row and a null column both count as included; only a stored 0 turns it off.
bool prices_include_tax(UniversalConnection& conn) {
    auto row = conn.execute("SELECT precios_incluyen_iva FROM empresa_config WHERE empresa_config_id = 1").fetchone();
    return !row || (*row)[0].is_null() || (*row)[0].as_int() != 0;
}

// The setting is used only when it is exactly one character that is_tax_category accepts; anything
// else gives IVA_GENERAL, so callers always get a usable category.
char default_tax_category(UniversalConnection& conn) {
    auto row = conn.execute("SELECT iva_categoria_defecto FROM empresa_config WHERE empresa_config_id = 1").fetchone();
    if (!row || (*row)[0].is_null() || (*row)[0].as_text().size() != 1) return IVA_GENERAL;
    const char c = (*row)[0].as_text()[0];
    return is_tax_category(c) ? c : IVA_GENERAL;
}

// Gives one result per cart line, in cart order, so callers can match them by index. Rates and the
// included-tax switch are read once, so all the lines are taxed under the same settings.
std::vector<LineTax> cart_line_taxes(UniversalConnection& conn, const std::vector<SaleLine>& items,
                                     const std::string& ymd) {
    const TaxRates rates = rates_in_force(conn, ymd);
    const bool included = prices_include_tax(conn);
    // Remembers the category by product id, so a product repeated over several lines is looked up
    // once and taxed alike on each.
    std::map<int64_t, char> category;
    std::vector<LineTax> out;
    for (const SaleLine& line : items) {
        auto it = category.find(line.id);
        if (it == category.end()) {
            auto row = conn.execute("SELECT producto_impuesto FROM producto WHERE producto_id = %s", {line.id}).fetchone();
            char c = row && !(*row)[0].is_null() && (*row)[0].as_text().size() == 1 ? (*row)[0].as_text()[0] : 0;
            // An unknown product, or one whose stored category is null, longer than one character
            // or not recognised, takes the configured default.
            if (!is_tax_category(c)) c = default_tax_category(conn);
            it = category.emplace(line.id, c).first;
        }
        // The tax is worked out on the amount of the whole line, not per unit and then multiplied.
        out.push_back(line_tax(stored_line_total(line.cantidad, line.precio), it->second, rates.of(it->second), included));
    }
    return out;
}

// Plain insert with no check for an existing row, unlike the void below. Only `igtf` is rounded
// here; the figures of `b` are stored as they come, so they must arrive already rounded. The
// values must follow the column order exactly.
void insert_tax_document(UniversalConnection& conn, const std::string& code, const std::string& documento,
                         const std::string& fecha, const std::string& hora, const TaxBreakdown& b, double igtf) {
    conn.execute("INSERT INTO venta_impuesto (venta_codigo, documento, fecha, hora, total, exento, base_general, "
                 "iva_general, alicuota_general, base_reducida, iva_reducida, alicuota_reducida, base_adicional, "
                 "iva_adicional, alicuota_adicional, igtf) VALUES (%s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, "
                 "%s, %s, %s)",
                 {code, documento, fecha, hora, b.total, b.exento, b.base_general, b.iva_general, b.alicuota_general,
                  b.base_reducida, b.iva_reducida, b.alicuota_reducida, b.base_adicional, b.iva_adicional,
                  b.alicuota_adicional, round_to(igtf, 2)});
}

// Copies the sale's row in one statement, flipping amounts but not rates: total 116, base 100, IVA
// 16 at 16 becomes -116, -100, -16 at 16. When the code has no 'venta' row, nothing is inserted
// and no error is raised.
void insert_void_tax_document(UniversalConnection& conn, const std::string& code, const std::string& fecha,
                              const std::string& hora) {
    // Idempotent: a sale has one void.
    conn.execute("INSERT INTO venta_impuesto (venta_codigo, documento, fecha, hora, total, exento, base_general, "
                 "iva_general, alicuota_general, base_reducida, iva_reducida, alicuota_reducida, base_adicional, "
                 "iva_adicional, alicuota_adicional, igtf) SELECT i.venta_codigo, 'anulacion', %s, %s, -i.total, "
                 "-i.exento, -i.base_general, -i.iva_general, i.alicuota_general, -i.base_reducida, -i.iva_reducida, "
                 "i.alicuota_reducida, -i.base_adicional, -i.iva_adicional, i.alicuota_adicional, -i.igtf "
                 "FROM venta_impuesto i WHERE i.venta_codigo = %s AND i.documento = 'venta' AND NOT EXISTS (SELECT 1 "
                 "FROM venta_impuesto a WHERE a.venta_codigo = i.venta_codigo AND a.documento = 'anulacion')",
                 {fecha, hora, code});
}

TaxBreakdown tax_breakdown_from_row(const Row& r) {
    // Adding 0.0 turns a negative zero, which negated amounts can yield, into plain zero so it
    // never shows as "-0.00". A column that is absent or null reads as 0.
    auto m = [&r](const char* c) { return r.has(c) && !r[c].is_null() ? round_to(r[c].as_double(), 2) + 0.0 : 0.0; };
    // Rates are passed on unrounded, unlike the amounts.
    auto rate = [&r](const char* c) { return r.has(c) && !r[c].is_null() ? r[c].as_double() : 0.0; };
    TaxBreakdown b;
    b.total = m("total");
    b.exento = m("exento");
    b.base_general = m("base_general"), b.iva_general = m("iva_general"), b.alicuota_general = rate("alicuota_general");
    b.base_reducida = m("base_reducida"), b.iva_reducida = m("iva_reducida");
    b.alicuota_reducida = rate("alicuota_reducida");
    b.base_adicional = m("base_adicional"), b.iva_adicional = m("iva_adicional");
    b.alicuota_adicional = rate("alicuota_adicional");
    return b;
}

// Should a code have several rows of one kind, the earliest by impuesto_id answers. The stored
// igtf is not among the figures returned.
TaxBreakdown stored_tax_breakdown(UniversalConnection& conn, const std::string& code, const std::string& documento) {
    auto rows = conn.execute("SELECT total, exento, base_general, iva_general, alicuota_general, base_reducida, "
                             "iva_reducida, alicuota_reducida, base_adicional, iva_adicional, alicuota_adicional "
                             "FROM venta_impuesto WHERE venta_codigo = %s AND documento = %s ORDER BY impuesto_id LIMIT 1",
                             {code, documento})
                    .fetchall();
    return rows.empty() ? TaxBreakdown{} : tax_breakdown_from_row(rows.front());
}

// The steps run in order: rates, then sale rows, then void rows, since the last are derived from
// the sale rows just written.
void upgrade_sale_taxes(UniversalConnection& conn) {
    // A single existing rate row, whatever its key, skips the whole seeding, so configured rates
    // are not mixed with seeded ones.
    if (conn.execute("SELECT COUNT(*) FROM iva_alicuota").fetchone()->operator[](0).as_int() == 0) {
        const std::pair<const char*, double> seed[] = {{"iva_general", 16}, {"iva_reducida", 8}, {"iva_adicional", 31}};
        for (const auto& [clave, alicuota] : seed)
            conn.execute("INSERT INTO iva_alicuota (clave, alicuota, vigente_desde) VALUES (%s, %s, %s)",
                         {std::string(clave), alicuota, std::string(kSeedDay)});
    }
    // Lines whose sale has no document yet: their figures were filled when the columns came.
    auto per = [](const char* letter, const char* column) {
        // Sums one column over the sale's lines of one category: G lines with bases 10.00 and 5.50
        // give 15.50, while lines of other categories and null figures add 0.
        return std::string("ROUND(SUM(CASE WHEN d.venta_detalle_impuesto = '") + letter + "' THEN COALESCE(d." + column +
               ", 0) ELSE 0 END), 2)";
    };
    // MAX reduces the category's lines to one rate; a sale without lines of that category gets 0.
    auto rate = [](const char* letter) {
        return std::string("MAX(CASE WHEN d.venta_detalle_impuesto = '") + letter +
               "' THEN d.venta_detalle_alicuota ELSE 0 END)";
    };
    // The LEFT JOIN keeps sales that have no lines, which get a row with their total and zero tax
    // figures. Exempt lines contribute their full line total, as they have no base and tax to
    // split. NOT EXISTS passes over sales that already have a row, so a later run does not double
    // them.
    conn.execute("INSERT INTO venta_impuesto (venta_codigo, documento, fecha, hora, total, exento, base_general, "
                 "iva_general, alicuota_general, base_reducida, iva_reducida, alicuota_reducida, base_adicional, "
                 "iva_adicional, alicuota_adicional, igtf) SELECT v.venta_codigo, 'venta', v.venta_fecha, v.venta_hora, "
                 "COALESCE(v.venta_total, 0), " +
                 per("E", "venta_detalle_total") + ", " + per("G", "venta_detalle_base") + ", " +
                 per("G", "venta_detalle_iva") + ", " + rate("G") + ", " + per("R", "venta_detalle_base") + ", " +
                 per("R", "venta_detalle_iva") + ", " + rate("R") + ", " + per("A", "venta_detalle_base") + ", " +
                 per("A", "venta_detalle_iva") + ", " + rate("A") +
                 ", COALESCE(v.venta_igtf, 0) FROM venta v LEFT JOIN venta_detalle d ON d.venta_codigo = v.venta_codigo "
                 "WHERE NOT EXISTS (SELECT 1 FROM venta_impuesto i WHERE i.venta_codigo = v.venta_codigo AND "
                 "i.documento = 'venta') GROUP BY v.venta_codigo, v.venta_fecha, v.venta_hora, v.venta_total, "
                 "v.venta_igtf");
    // The void's moment is cut from one text: "2024-03-05 14:30:00" gives the day from characters
    // 1 to 10 and the time from 12 to 19. A null moment falls back to the sale's own date and
    // time.
    conn.execute("INSERT INTO venta_impuesto (venta_codigo, documento, fecha, hora, total, exento, base_general, "
                 "iva_general, alicuota_general, base_reducida, iva_reducida, alicuota_reducida, base_adicional, "
                 "iva_adicional, alicuota_adicional, igtf) SELECT i.venta_codigo, 'anulacion', "
                 "COALESCE(SUBSTR(v.venta_anulacion_fecha, 1, 10), v.venta_fecha), "
                 "COALESCE(SUBSTR(v.venta_anulacion_fecha, 12, 8), v.venta_hora), -i.total, -i.exento, "
                 "-i.base_general, -i.iva_general, i.alicuota_general, -i.base_reducida, -i.iva_reducida, "
                 "i.alicuota_reducida, -i.base_adicional, -i.iva_adicional, i.alicuota_adicional, -i.igtf "
                 "FROM venta_impuesto i JOIN venta v ON v.venta_codigo = i.venta_codigo WHERE i.documento = 'venta' "
                 "AND v.venta_estado = 'anulada' AND NOT EXISTS (SELECT 1 FROM venta_impuesto a WHERE a.venta_codigo "
                 "= i.venta_codigo AND a.documento = 'anulacion')");
}

}  // namespace vendara
