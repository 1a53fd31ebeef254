/*
 * Checks amounts, texts, dates and whole sales before they are stored, answering with nothing when
 * the value is accepted and with a Spanish sentence for the user when it is not. Text lengths come
 * from the schema's own column declarations, through column_limit(), so they follow the tables.
 * check_sale() and check_config_value() build on the smaller checks, and check_sale() stops at the
 * first refusal.
 */
#include "input_checks.h"

#include <cmath>
#include <cstdio>

#include "db/schema.h"
#include "util/clock.h"
#include "util/money.h"
#include "util/strings.h"

namespace vendara {

namespace {

// Only the letters a to z are raised; a text that starts with an accented letter stays as it is,
// because its first byte is part of a longer character.
std::string upper_first(std::string_view what) {
    std::string s(what);
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. Counts code points.
bool valid_utf8(std::string_view s, size_t& chars) {
    chars = 0;
    size_t i = 0;
    while (i < s.size()) {
        // The lead byte fixes the length. 0xC0 and 0xC1 could only begin overlong forms, bytes
        // above 0xF4 would pass U+10FFFF, and 0x80 to 0xBF cannot begin a character, so all of
        // them are refused.
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = 0;
        char32_t cp = 0;
        if (c < 0x80) { n = 1; cp = c; }
        else if (c >= 0xC2 && c <= 0xDF) { n = 2; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { n = 3; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { n = 4; cp = c & 0x07; }
        else return false;
        // Refuses a character cut off at the end of the text and keeps the loop below inside the
        // buffer.
        if (i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: for 0xC3 0xA9, 0x03 becomes 0xE9, which is
            // "é".
            cp = (cp << 6) | (d & 0x3F);
        }
        // Catches what the lead byte alone cannot show: E0 80 80 decodes to less than 0x800, and
        // ED A0 80 to the surrogate 0xD800.
        if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        if (cp == 0) return false;  // a NUL cuts the text on some engines
        i += n;
        ++chars;
    }
    return true;
}

std::string limit_text(double v) { return format_currency(v, false).substr(0, format_currency(v, false).size() - 3); }

}  // namespace

std::optional<std::string> check_money(double value, std::string_view what) {
    // NaN compares false with everything, so without isfinite() it would pass both range tests.
    // Zero and MAX_MONEY itself are accepted.
    if (!std::isfinite(value) || value < 0 || value > MAX_MONEY)
        return upper_first(what) + " no es válido: debe ser un monto entre 0 y " + limit_text(MAX_MONEY) + ".";
    return std::nullopt;
}

std::optional<std::string> check_quantity(double value, std::string_view what) {
    // Unlike an amount, a quantity of 0 is refused.
    if (!std::isfinite(value) || value <= 0 || value > MAX_QUANTITY)
        return upper_first(what) + " no es válida: debe ser mayor que 0 y no pasar de " + limit_text(MAX_QUANTITY) + ".";
    return std::nullopt;
}

std::optional<std::string> check_adjustment(double value, std::string_view what) {
    // An adjustment may go either way, so only its size is limited: negative values and 0 pass.
    if (!std::isfinite(value) || std::fabs(value) > MAX_QUANTITY)
        return upper_first(what) + " no es válido: no puede pasar de " + limit_text(MAX_QUANTITY) + " unidades.";
    return std::nullopt;
}

std::optional<ColumnLimit> column_limit(std::string_view table, std::string_view column) {
    for (const TableDef& t : schema_tables()) {
        if (t.name != table) continue;
        for (const ColumnDef& c : t.columns) {
            if (c.name != column) continue;
            const std::string& decl = c.mysql;
            // stoul stops at the closing bracket, so "VARCHAR(150)" gives 150; `true` means the
            // limit counts characters.
            if (decl.rfind("VARCHAR(", 0) == 0) return ColumnLimit{std::stoul(decl.substr(8)), true};
            // MySQL limits TEXT in bytes, hence `false`.
            if (decl.rfind("TEXT", 0) == 0) return ColumnLimit{65535, false};
            return std::nullopt;  // LONGTEXT and numbers
        }
    }
    // An unknown table or column ends here too, and check_text() then applies no length limit, so
    // the names passed in must match the schema exactly.
    return std::nullopt;
}

std::optional<std::string> check_text(std::string_view table, std::string_view column, std::string_view value,
                                      std::string_view what) {
    size_t chars = 0;
    if (!valid_utf8(value, chars)) return upper_first(what) + " tiene caracteres no válidos.";
    auto limit = column_limit(table, column);
    if (!limit) return std::nullopt;
    // The two counts differ for accented text: "ñandú" has 5 characters but 7 bytes.
    size_t size = limit->chars ? chars : value.size();
    if (size > limit->max)
        return upper_first(what) + " es demasiado largo: máximo " + std::to_string(limit->max) +
               (limit->chars ? " caracteres." : " bytes.");
    return std::nullopt;
}

std::optional<std::string> check_due_date(std::string_view ymd) {
    const std::string refusal = "La fecha de vencimiento (" + std::string(ymd) +
                                ") no es válida: debe ser una fecha real entre hoy y un año después.";
    // The length is tested first, so the fixed positions read here and below exist.
    if (ymd.size() != 10 || ymd[4] != '-' || ymd[7] != '-') return refusal;
    // With digits guaranteed, stoi() can neither throw nor accept a sign or a space.
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (ymd[i] < '0' || ymd[i] > '9') return refusal;
    const int y = std::stoi(std::string(ymd.substr(0, 4))), m = std::stoi(std::string(ymd.substr(5, 2))),
              d = std::stoi(std::string(ymd.substr(8, 2)));
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The month is checked before it serves as an index. February has 29 days in 2024 and 2000 but
    // 28 in 2100, which divides by 100 and not by 400.
    if (m < 1 || m > 12 || d < 1 || d > days[m - 1] + (m == 2 && leap ? 1 : 0)) return refusal;
    // Text of fixed width compares as dates do.
    const std::string today = today_ymd();
    // Both ends are accepted: today and the day 366 days later.
    if (std::string(ymd) < today || std::string(ymd) > add_days_ymd(today, 366)) return refusal;
    return std::nullopt;
}

std::optional<std::string> check_currency(std::string_view moneda, std::string_view what) {
    if (moneda == "USD" || moneda == "VES") return std::nullopt;
    return upper_first(what) + " no es válida: debe ser USD o VES.";
}

std::optional<std::string> check_config_value(std::string_view clave, const Value& valor) {
    static const char* const switches[] = {"mod_licoreria",   "mod_panaderia",   "mod_restaurante",
                                           "setup_completado", "db_sync_enabled", "igtf_activo"};
    for (const char* k : switches) {
        if (clave != k) continue;
        // The same switch may arrive as an integer, a double or a text, so 1, 1.0 and "1" all
        // pass, while "true" is refused.
        const bool bit = (valor.is_int() && (valor.as_int() == 0 || valor.as_int() == 1)) ||
                         (valor.is_double() && (valor.as_double() == 0.0 || valor.as_double() == 1.0)) ||
                         (valor.is_text() && (valor.as_text() == "0" || valor.as_text() == "1"));
        if (!bit) return "El valor de " + std::string(clave) + " debe ser 0 o 1.";
        return std::nullopt;
    }
    // The password is stored hashed (or in the credential store), never as typed.
    if (clave == "admin_password" || clave == "db_pass" || !valor.is_text()) return std::nullopt;
    // The key doubles as the column name; a key without such a column still has its text checked
    // for valid UTF-8.
    return check_text("empresa_config", clave, valor.as_text(), "El valor de " + std::string(clave));
}

std::optional<std::string> check_sale(const SaleData& sale) {
    if (sale.items.empty()) return std::string("La venta no tiene productos.");
    if (!std::isfinite(sale.tasa) || sale.tasa <= 0 || sale.tasa > MAX_MONEY)
        return std::string("La tasa de cambio no es válida.");
    double sum = 0;
    for (const SaleLine& line : sale.items) {
        if (auto e = check_text("venta_detalle", "venta_detalle_descripcion", line.nombre, "El nombre del producto"))
            return e;
        if (auto e = check_quantity(line.cantidad, "La cantidad de " + line.nombre)) return e;
        if (auto e = check_money(line.precio, "El precio de " + line.nombre)) return e;
        // Only lines that passed their own checks are added, so no NaN or negative amount enters
        // the sum.
        sum += line.cantidad * line.precio;
    }
    if (auto e = check_money(sale.total, "El total de la venta")) return e;
    // Each line may be within its limits while together they exceed the largest amount, so the sum
    // needs its own test.
    if (!std::isfinite(sum) || sum > MAX_MONEY) return std::string("El total de la venta no es válido.");
    // What the terminal sums is the unrounded quantity x price; half a cent allows for the
    // order of the additions, nothing more.
    if (std::fabs(sum - sale.total) > 0.005)
        return "El total de la venta (" + format_currency(sale.total) + ") no es la suma de sus líneas (" +
               format_currency(sum) + ").";
    for (const SaleTender& p : sale.pagos) {
        if (auto e = check_money(p.monto, "El monto del pago")) return e;
        if (auto e = check_currency(p.moneda, "La moneda del pago")) return e;
        if (auto e = check_text("venta_pago", "metodo_pago_nombre", p.metodo_nombre, "El nombre del método de pago"))
            return e;
        if (p.referencia)
            if (auto e = check_text("venta_pago", "pago_referencia", *p.referencia, "La referencia del pago")) return e;
    }
    if (sale.referencia)
        if (auto e = check_text("venta_pago", "pago_referencia", *sale.referencia, "La referencia del pago")) return e;
    if (sale.moneda_cambio)
        if (auto e = check_currency(*sale.moneda_cambio, "La moneda del vuelto")) return e;
    // An empty due date counts as none given and is not checked.
    if (sale.fecha_vencimiento && !sale.fecha_vencimiento->empty())
        if (auto e = check_due_date(*sale.fecha_vencimiento)) return e;
    return std::nullopt;
}

}  // namespace vendara
