#include "documents/kardex_export.h"

#include <xlsxwriter.h>

#include <cmath>
#include <fstream>
#include <stdexcept>

#include "util/money.h"
#include "util/strings.h"

namespace vendara {

namespace {

constexpr const char* HEADINGS[] = {"Fecha", "Tipo", "Cantidad", "Stock resultante", "Costo unitario ($)",
                                    "Referencia", "Usuario", "Motivo"};
constexpr size_t COST_COLUMN = 4;

// The headings written: all of them, or all but the cost.
std::vector<const char*> headings(bool with_costs) {
    std::vector<const char*> out;
    for (size_t i = 0; i < std::size(HEADINGS); ++i)
        if (with_costs || i != COST_COLUMN) out.push_back(HEADINGS[i]);
    return out;
}

std::string clean(const std::string& s) { return utf8_encode(utf8_decode(s)); }

std::string csv_text(const std::string& s) {
    std::string v = clean(s);
    // A cell a spreadsheet would run as a formula is kept as text.
    if (!v.empty() && (v[0] == '=' || v[0] == '+' || v[0] == '-' || v[0] == '@')) v = "'" + v;
    if (v.find_first_of(";\"\r\n") == std::string::npos) return v;
    return "\"" + replace_all(v, "\"", "\"\"") + "\"";
}

std::string csv_number(double x, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, round_to(x, decimals));
    std::string s = buf;
    for (char& c : s)
        if (c == '.') c = ',';
    return s;
}

void write_file(const std::filesystem::path& out, const std::string& body) {
    std::filesystem::path tmp = out;
    tmp += ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) throw std::runtime_error("No se pudo escribir " + out.string());
        f << body;
        if (!f.flush()) throw std::runtime_error("No se pudo escribir " + out.string());
    }
    std::error_code ec;
    std::filesystem::rename(tmp, out, ec);
    if (ec) throw std::runtime_error("No se pudo guardar " + out.string() + ": " + ec.message());
}

void check(lxw_error err, const char* what) {
    if (err != LXW_NO_ERROR) throw std::runtime_error(std::string(what) + ": " + lxw_strerror(err));
}

}  // namespace

void write_kardex_csv(const std::string& producto, const std::vector<StockMovement>& moves,
                      const std::filesystem::path& out, bool with_costs) {
    std::string body = "\xEF\xBB\xBF";
    body += "Kardex;" + csv_text(producto) + "\r\n";
    const std::vector<const char*> names = headings(with_costs);
    for (size_t i = 0; i < names.size(); ++i) body += std::string(i ? ";" : "") + names[i];
    body += "\r\n";
    for (const StockMovement& m : moves)
        body += csv_text(m.fecha) + ";" + csv_text(movement_type_label(m.tipo)) + ";" + csv_number(m.cantidad, 3) + ";" +
                csv_number(m.stock_resultante, 3) + ";" + (with_costs ? csv_number(m.costo_unitario, 2) + ";" : "") +
                csv_text(m.referencia) + ";" + csv_text(m.usuario) + ";" + csv_text(m.motivo) + "\r\n";
    write_file(out, body);
}

void write_kardex_xlsx(const std::string& producto, const std::vector<StockMovement>& moves,
                       const std::filesystem::path& out, bool with_costs) {
    std::filesystem::path tmp = out;
    tmp += ".tmp.xlsx";
    lxw_workbook* wb = workbook_new(tmp.c_str());
    if (!wb) throw std::runtime_error("No se pudo crear el libro " + out.string());
    try {
        lxw_worksheet* ws = workbook_add_worksheet(wb, "Kardex");
        if (!ws) throw std::runtime_error("no se pudo crear la hoja Kardex");
        lxw_format* bold = workbook_add_format(wb);
        format_set_bold(bold);
        lxw_format* qty = workbook_add_format(wb);
        format_set_num_format(qty, "0.###");
        lxw_format* money = workbook_add_format(wb);
        format_set_num_format(money, "0.00");
        check(worksheet_write_string(ws, 0, 0, "Kardex", bold), "título");
        check(worksheet_write_string(ws, 0, 1, clean(producto).c_str(), bold), "título");
        const std::vector<const char*> names = headings(with_costs);
        for (lxw_col_t c = 0; c < names.size(); ++c) check(worksheet_write_string(ws, 2, c, names[c], bold), "encabezado");
        // The columns after the cost move one to the left when it is left out.
        const lxw_col_t shift = with_costs ? 0 : 1;
        check(worksheet_set_column(ws, 0, 0, 20, nullptr), "ancho");
        check(worksheet_set_column(ws, 1, 5 - shift, 16, nullptr), "ancho");
        check(worksheet_set_column(ws, 6 - shift, 7 - shift, 24, nullptr), "ancho");
        lxw_row_t row = 3;
        for (const StockMovement& m : moves) {
            check(worksheet_write_string(ws, row, 0, clean(m.fecha).c_str(), nullptr), "fila");
            check(worksheet_write_string(ws, row, 1, clean(movement_type_label(m.tipo)).c_str(), nullptr), "fila");
            check(worksheet_write_number(ws, row, 2, m.cantidad, qty), "fila");
            check(worksheet_write_number(ws, row, 3, m.stock_resultante, qty), "fila");
            if (with_costs) check(worksheet_write_number(ws, row, 4, m.costo_unitario, money), "fila");
            check(worksheet_write_string(ws, row, 5 - shift, clean(m.referencia).c_str(), nullptr), "fila");
            check(worksheet_write_string(ws, row, 6 - shift, clean(m.usuario).c_str(), nullptr), "fila");
            check(worksheet_write_string(ws, row, 7 - shift, clean(m.motivo).c_str(), nullptr), "fila");
            ++row;
        }
    } catch (...) {
        workbook_close(wb);
        std::error_code ec;
        std::filesystem::remove(tmp, ec);
        throw;
    }
    check(workbook_close(wb), "guardando el libro");
    std::error_code ec;
    std::filesystem::rename(tmp, out, ec);
    if (ec) throw std::runtime_error("No se pudo guardar " + out.string() + ": " + ec.message());
}

void write_purchase_list_csv(const std::vector<Product>& products, double default_minimum,
                             const std::filesystem::path& out, bool with_costs) {
    std::string body = "\xEF\xBB\xBF";
    body += std::string("Código;Producto;Unidad;Stock;Stock mínimo;Cantidad a comprar") +
            (with_costs ? ";Costo ($);Total ($)" : "") + "\r\n";
    for (const Product& p : products) {
        const double minimum = p.stock_minimo > 0 ? p.stock_minimo : default_minimum;
        const double buy = std::max(0.0, std::ceil(2 * minimum - std::max(0.0, p.stock)));
        body += csv_text(p.codigo) + ";" + csv_text(p.nombre) + ";" + csv_text(p.unidad) + ";" + csv_number(p.stock, 3) +
                ";" + csv_number(minimum, 3) + ";" + csv_number(buy, 3);
        if (with_costs) body += ";" + csv_number(p.precio_compra, 2) + ";" + csv_number(buy * p.precio_compra, 2);
        body += "\r\n";
    }
    write_file(out, body);
}

}  // namespace vendara
