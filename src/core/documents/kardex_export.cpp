/*
 * Exports a product's stock movements as CSV or workbook, and a purchase list as CSV. The CSV
 * writers build the whole text first and then pass it to write_file, so an error while formatting
 * leaves the target untouched. Fields are separated by semicolons because the numbers use a
 * decimal comma. With with_costs false the cost columns are left out entirely, headings and values
 * alike.
 */
#include "documents/kardex_export.h"

#include <cmath>
#include <fstream>
#include <stdexcept>

#include "documents/xlsx_table.h"
#include "util/money.h"
#include "util/strings.h"

namespace vendara {

namespace {

constexpr const char* HEADINGS[] = {"Fecha", "Tipo", "Cantidad", "Stock resultante", "Costo unitario ($)",
                                    "Referencia", "Usuario", "Motivo"};
// Position of the cost in HEADINGS, and also the offset erased from the workbook's columns and
// rows; it has to follow any reordering.
constexpr size_t COST_COLUMN = 4;

// The headings written: all of them, or all but the cost.
std::vector<const char*> headings(bool with_costs) {
    std::vector<const char*> out;
    for (size_t i = 0; i < std::size(HEADINGS); ++i)
        if (with_costs || i != COST_COLUMN) out.push_back(HEADINGS[i]);
    return out;
}

std::string clean(const std::string& s) { return utf8_encode(utf8_decode(s)); }

// The order matters: the apostrophe goes in before quoting, so it ends up inside the quotes.
// =A1;B1 becomes "'=A1;B1".
std::string csv_text(const std::string& s) {
    std::string v = clean(s);
    // A cell a spreadsheet would run as a formula is kept as text.
    if (!v.empty() && (v[0] == '=' || v[0] == '+' || v[0] == '-' || v[0] == '@')) v = "'" + v;
    if (v.find_first_of(";\"\r\n") == std::string::npos) return v;
    return "\"" + replace_all(v, "\"", "\"\"") + "\"";
}

// Writes 1.5 with three decimals as 1,500. Numbers do not pass through csv_text, so a negative
// quantity keeps its minus sign without an apostrophe.
std::string csv_number(double x, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, round_to(x, decimals));
    std::string s = buf;
    for (char& c : s)
        if (c == '.') c = ',';
    return s;
}

// Writes a neighbouring .tmp file and renames it over the target, so a failed write leaves an
// earlier export as it was.
void write_file(const std::filesystem::path& out, const std::string& body) {
    std::filesystem::path tmp = out;
    tmp += ".tmp";
    {
        // The inner block closes the stream before the rename, which Windows can refuse for a file
        // that is still open.
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) throw std::runtime_error("No se pudo escribir " + out.string());
        f << body;
        // Flushing here brings out a late write error, such as a full disk, before the old file is
        // replaced.
        if (!f.flush()) throw std::runtime_error("No se pudo escribir " + out.string());
    }
    std::error_code ec;
    std::filesystem::rename(tmp, out, ec);
    if (ec) throw std::runtime_error("No se pudo guardar " + out.string() + ": " + ec.message());
}

}  // namespace

void write_kardex_csv(const std::string& producto, const std::vector<StockMovement>& moves,
                      const std::filesystem::path& out, bool with_costs) {
    std::string body = "\xEF\xBB\xBF";
    body += "Kardex;" + csv_text(producto) + "\r\n";
    const std::vector<const char*> names = headings(with_costs);
    for (size_t i = 0; i < names.size(); ++i) body += std::string(i ? ";" : "") + names[i];
    body += "\r\n";
    // The order of the fields must follow HEADINGS, with the cost and its separator dropped
    // together.
    for (const StockMovement& m : moves)
        body += csv_text(m.fecha) + ";" + csv_text(movement_type_label(m.tipo)) + ";" + csv_number(m.cantidad, 3) + ";" +
                csv_number(m.stock_resultante, 3) + ";" + (with_costs ? csv_number(m.costo_unitario, 2) + ";" : "") +
                csv_text(m.referencia) + ";" + csv_text(m.usuario) + ";" + csv_text(m.motivo) + "\r\n";
    write_file(out, body);
}

void write_kardex_xlsx(const std::string& producto, const std::vector<StockMovement>& moves,
                       const std::filesystem::path& out, bool with_costs) {
    // Quantities with three decimals (a kilo and a half is 1.500), dates as dates, the heading frozen.
    XlsxTable t;
    t.sheet = "Kardex";
    t.title_lines = {"Kardex: " + clean(producto)};
    t.columns = {{HEADINGS[0], XlsxKind::DateTime}, {HEADINGS[1], XlsxKind::Text},  {HEADINGS[2], XlsxKind::Quantity},
                 {HEADINGS[3], XlsxKind::Quantity}, {HEADINGS[4], XlsxKind::Money}, {HEADINGS[5], XlsxKind::Text},
                 {HEADINGS[6], XlsxKind::Text},     {HEADINGS[7], XlsxKind::Text}};
    for (const StockMovement& m : moves)
        t.rows.push_back({clean(m.fecha), clean(movement_type_label(m.tipo)), m.cantidad, m.stock_resultante,
                          m.costo_unitario, clean(m.referencia), clean(m.usuario), clean(m.motivo)});
    // The table is built with the cost and then loses it in both the columns and each row;
    // removing it from only one would shift the later values under the wrong headings.
    if (!with_costs) {
        t.columns.erase(t.columns.begin() + COST_COLUMN);
        for (auto& row : t.rows) row.erase(row.begin() + COST_COLUMN);
    }
    write_xlsx_tables({t}, out);
}

void write_purchase_list_csv(const std::vector<Product>& products, double default_minimum,
                             const std::filesystem::path& out, bool with_costs) {
    std::string body = "\xEF\xBB\xBF";
    body += std::string("Código;Producto;Unidad;Stock;Stock mínimo;Cantidad a comprar") +
            (with_costs ? ";Costo ($);Total ($)" : "") + "\r\n";
    for (const Product& p : products) {
        // A product without a minimum of its own, stored as zero or less, uses the default.
        const double minimum = p.stock_minimo > 0 ? p.stock_minimo : default_minimum;
        // Buys up to twice the minimum, in whole units. With a minimum of 5, a stock of 3.5 gives
        // 6.5 and so 7; a stock of 20 gives 0; a negative stock counts as empty and gives 10.
        const double buy = std::max(0.0, std::ceil(2 * minimum - std::max(0.0, p.stock)));
        body += csv_text(p.codigo) + ";" + csv_text(p.nombre) + ";" + csv_text(p.unidad) + ";" + csv_number(p.stock, 3) +
                ";" + csv_number(minimum, 3) + ";" + csv_number(buy, 3);
        // The total is the rounded-up quantity times the unrounded purchase price, so it can
        // differ by cents from the printed cost multiplied by hand.
        if (with_costs) body += ";" + csv_number(p.precio_compra, 2) + ";" + csv_number(buy * p.precio_compra, 2);
        body += "\r\n";
    }
    write_file(out, body);
}

}  // namespace vendara
