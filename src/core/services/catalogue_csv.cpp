/*
 * Reads a CSV catalogue into checked rows and writes rows back as CSV. Reading turns the bytes
 * into UTF-8, picks the separator from the header line, lets libcsv split the records, maps the
 * headings to columns and then checks row by row. A bad row adds one error and the reading goes
 * on, while an unreadable text, an empty file or a missing required column ends it with `fatal`.
 * Writing uses the helpers that mirror the reading ones: the apostrophe guard for formulas and the
 * quoting of fields.
 */
#include "services/catalogue_csv.h"

#include <csv.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>

#include "services/tax_math.h"
#include "util/amount_parser.h"
#include "util/constants.h"
#include "util/search_text.h"
#include "util/strings.h"

namespace vendara {

namespace {

// parse_catalogue_csv requires the first five; Unit, Category and Iva may be absent from the
// header.
enum class Column { Code, Name, Purchase, Selling, Stock, Unit, Category, Iva };

// A heading or a unit as the search folds it (no case, no accents), then only its letters and
// digits: "Precio Compra ($)" -> "preciocompra", "CATEGORÍA" -> "categoria".
std::string fold_key(std::string_view text) {
    // Anything still outside a-z and 0-9 after the folding is dropped, so a text made only of
    // signs ends up empty.
    std::string out;
    for (char c : fold_search_text(text))
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
    return out;
}

std::optional<Column> column_of(const std::string& heading) {
    // The keys must be written as fold_key leaves them, without capitals, accents, spaces or
    // signs, or they can never match. "P. Compra" folds to "pcompra" and gives Purchase.
    static const std::map<std::string, Column> names = {
        {"codigo", Column::Code},          {"cod", Column::Code},
        {"codigobarras", Column::Code},    {"codigobarrasref", Column::Code},
        {"codigodebarras", Column::Code},  {"referencia", Column::Code},
        {"ref", Column::Code},             {"code", Column::Code},
        {"sku", Column::Code},             {"nombre", Column::Name},
        {"nombredelproducto", Column::Name}, {"producto", Column::Name},
        {"descripcion", Column::Name},     {"name", Column::Name},
        {"preciocompra", Column::Purchase}, {"pcompra", Column::Purchase},
        {"costo", Column::Purchase},       {"cost", Column::Purchase},
        {"purchaseprice", Column::Purchase}, {"precioventa", Column::Selling},
        {"pventa", Column::Selling},       {"precio", Column::Selling},
        {"price", Column::Selling},        {"sellingprice", Column::Selling},
        {"stock", Column::Stock},          {"stockactual", Column::Stock},
        {"existencia", Column::Stock},     {"existencias", Column::Stock},
        {"cantidad", Column::Stock},       {"unidad", Column::Unit},
        {"unidadmedida", Column::Unit},    {"unidaddemedida", Column::Unit},
        {"tipounidad", Column::Unit},      {"unit", Column::Unit},
        {"categoria", Column::Category},   {"category", Column::Category},
        {"iva", Column::Iva},              {"impuesto", Column::Iva},
        {"alicuota", Column::Iva},
    };
    auto it = names.find(fold_key(heading));
    if (it == names.end()) return std::nullopt;
    return it->second;
}

const char* column_title(Column c) {
    switch (c) {
        case Column::Code: return "Código";
        case Column::Name: return "Nombre";
        case Column::Purchase: return "Precio Compra";
        case Column::Selling: return "Precio Venta";
        case Column::Stock: return "Stock";
        case Column::Unit: return "Unidad";
        case Column::Category: return "Categoría";
        case Column::Iva: return "IVA";
    }
    return "";
}

// The unit's name as the program spells it, or nothing when it is not one of the program's units.
std::optional<std::string> canonical_unit(const std::string& cell) {
    std::string k = fold_key(cell);
    // A cell that folds to nothing, an empty one included, takes the default unit instead of being
    // refused.
    if (k.empty()) return std::string("Unidad");
    // Both sides are folded, so a full name matches in any letter case, and what is returned is
    // the program's own spelling.
    for (std::string_view u : PRODUCTO_UNIDAD)
        if (fold_key(u) == k) return std::string(u);
    // The keys are in folded form. The values are returned without another check, so each must be
    // spelled as in PRODUCTO_UNIDAD.
    static const std::map<std::string, std::string> short_forms = {
        {"und", "Unidad"},  {"unid", "Unidad"},     {"un", "Unidad"},    {"u", "Unidad"},
        {"kg", "Kilogramo"}, {"kgs", "Kilogramo"}, {"kilo", "Kilogramo"}, {"kilos", "Kilogramo"},
        {"lb", "Libra"},    {"lbs", "Libra"},       {"gal", "Galon"},
        {"lt", "Litro"},    {"l", "Litro"},         {"lts", "Litro"},    {"litros", "Litro"},
        {"ml", "Mililitro"}, {"g", "Gramo"},        {"gr", "Gramo"},     {"grs", "Gramo"}, {"gramos", "Gramo"},
        {"bto", "Bulto"},   {"btos", "Bulto"},      {"bultos", "Bulto"},
        {"cja", "Caja"},    {"cj", "Caja"},         {"cajas", "Caja"},
        {"paq", "Paquete"}, {"pqt", "Paquete"},     {"paquetes", "Paquete"},
        {"doc", "Docena"},  {"dz", "Docena"},       {"docenas", "Docena"},
        {"unidades", "Unidad"},
    };
    auto it = short_forms.find(k);
    if (it == short_forms.end()) return std::nullopt;
    return it->second;
}

// Counts characters, not bytes: "Café" is 4 characters but 5 bytes in UTF-8. The length limits on
// code, name and category rely on this.
size_t char_count(std::string_view s) { return utf8_decode(s).size(); }

// Reads one amount cell; an error text on failure.
// A price left empty is a row the shop has not finished, not a free product: `required` refuses it.
std::optional<std::string> read_amount(std::string cell, const char* what, double& out, bool required = false) {
    cell = trim(cell);
    // One leading currency sign is dropped together with the spaces after it, so "$ 12,50" is read
    // as "12,50". This comes before the tests for empty and negative, so "$" alone is empty and
    // "$-5" is negative.
    if (!cell.empty() && cell[0] == '$') cell = trim(cell.substr(1));
    if (cell.empty()) {
        if (required) return std::string(what) + " está vacío";
        out = 0;
        return std::nullopt;
    }
    // Tested before parsing so that a negative amount gets its own reason.
    if (cell[0] == '-') return std::string(what) + " no puede ser negativo («" + cell + "»)";
    auto v = parse_amount(cell);
    if (!v) return std::string(what) + " no es un número («" + cell + "»)";
    // The limit itself is still accepted. On every failure `out` keeps the value it had.
    if (*v > CATALOGUE_MAX_AMOUNT) return std::string(what) + " es demasiado grande («" + cell + "»)";
    out = *v;
    return std::nullopt;
}

// Records (lists of fields) with the file row each starts on, through libcsv.
struct RecordReader {
    struct Record {
        int line;
        std::vector<std::string> fields;
    };
    std::vector<Record> records;
    std::vector<std::string> current;
    int line = 1;              // the row the current record starts on
    int breaks_inside = 0;     // line breaks inside quoted fields of the current record
    // The character that ended the previous record; on_end needs it to tell the second half of a
    // CRLF from a blank line.
    int last_end = 0;

    // libcsv calls this once per field, with `data` being the reader given to csv_parse. Line
    // breaks inside the field are counted for the row numbers: a CRLF counts once, at its '\n',
    // and a lone '\r' counts by itself.
    static void on_field(void* s, size_t len, void* data) {
        auto* self = static_cast<RecordReader*>(data);
        std::string f(static_cast<const char*>(s), len);
        for (size_t i = 0; i < f.size(); ++i)
            if (f[i] == '\n' || (f[i] == '\r' && (i + 1 == f.size() || f[i + 1] != '\n'))) ++self->breaks_inside;
        self->current.push_back(std::move(f));
    }
    static void on_end(int c, void* data) {
        auto* self = static_cast<RecordReader*>(data);
        // libcsv reports the '\r' and the '\n' of a CRLF as two row ends. The second one, with no
        // fields collected, must not count as a row, or the row numbers would run at double speed.
        bool lf_after_cr = c == '\n' && self->last_end == '\r' && self->current.empty();
        self->last_end = c;
        if (lf_after_cr) return;
        // A line with a single blank field is skipped like an empty one. A line of bare separators
        // has several fields, so it stays a record and is judged by the row checks.
        bool blank = self->current.empty() || (self->current.size() == 1 && trim(self->current[0]).empty());
        if (!blank) self->records.push_back({self->line, std::move(self->current)});
        self->current.clear();
        // Blank lines move the number on as well. A record that starts on row 2 and has one line
        // break inside quotes puts the next record on row 4.
        self->line += 1 + self->breaks_inside;
        self->breaks_inside = 0;
    }

    // False when libcsv could not take the text (out of memory).
    bool read(std::string_view text, char delimiter) {
        csv_parser p;
        // By default libcsv passes over empty lines without a call. This option makes it report
        // them, which the row numbers depend on.
        if (csv_init(&p, CSV_REPALL_NL) != 0) return false;
        // Frees the parser's buffer on every way out after a successful csv_init.
        std::unique_ptr<csv_parser, void (*)(csv_parser*)> guard(&p, csv_free);
        csv_set_delim(&p, static_cast<unsigned char>(delimiter));
        // csv_parse returns how many bytes it took, so a smaller number than the text's size means
        // that it stopped on an error.
        if (csv_parse(&p, text.data(), text.size(), on_field, on_end, this) != text.size()) return false;
        // Hands over the last record when the text does not end in a line break.
        return csv_fini(&p, on_field, on_end, this) == 0;
    }
};

// The separator of the header line: the one of ';' and ',' that occurs more often outside quotes.
char sniff_delimiter(std::string_view text) {
    // Only the first line is counted, though a line break inside quotes does not end it.
    // "Código;Costo, USD;Stock" has two semicolons and one comma, so ';' wins. A tie, or a header
    // with neither, gives ','.
    int commas = 0, semicolons = 0;
    bool quoted = false;
    for (char c : text) {
        // A doubled quote inside a quoted field flips the state twice and so changes nothing.
        if (c == '"') quoted = !quoted;
        else if (!quoted && (c == '\n' || c == '\r')) break;
        else if (!quoted && c == ',') ++commas;
        else if (!quoted && c == ';') ++semicolons;
    }
    return semicolons > commas ? ';' : ',';
}

std::string format_number(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    // Trailing zeros go only when there is a decimal part, so the zeros of a whole number are
    // kept. With two decimals 12.5 passes from "12.50" to "12.5", and 3 from "3.00" to "3.".
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    // A tiny negative such as -0.001 prints as "-0.00" with two decimals and would be left as
    // "-0".
    if (s == "-0") s = "0";
    for (auto& c : s)
        if (c == '.') c = ',';
    return s;
}

// A text a spreadsheet would take for a formula ("=HYPERLINK(...)", "+1", "@SUM") is written with
// a leading apostrophe, which spreadsheets show as text; reading drops it again.
bool looks_like_formula(std::string_view f) {
    return !f.empty() && (f[0] == '=' || f[0] == '+' || f[0] == '-' || f[0] == '@' || f[0] == '\t' || f[0] == '\r');
}

std::string guard_text(const std::string& f) { return looks_like_formula(f) ? "'" + f : f; }

std::string unguard_text(std::string f) {
    // The apostrophe goes only when the rest would have been guarded: "'=A1" becomes "=A1", while
    // "'hola" keeps its own.
    if (f.size() >= 2 && f[0] == '\'' && looks_like_formula(std::string_view(f).substr(1))) f.erase(0, 1);
    return f;
}

std::string quote_field(const std::string& f, char delimiter) {
    // Outer spaces also call for quotes, since libcsv strips them from an unquoted field. A quote
    // inside is doubled, so Tubo 1/2" is written as "Tubo 1/2""".
    bool needs = f.find_first_of(std::string("\"\r\n") + delimiter) != std::string::npos ||
                 (!f.empty() && (f.front() == ' ' || f.back() == ' '));
    if (!needs) return f;
    return "\"" + replace_all(f, "\"", "\"\"") + "\"";
}

}  // namespace

CatalogueFile parse_catalogue_csv(std::string_view bytes) {
    CatalogueFile out;
    std::string text;
    // Removed before anything else, or the mark would become part of the first heading's text.
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    // UTF-8 is tested first because its multibyte sequences follow strict rules that accented
    // Windows-1252 text seldom meets. Plain ASCII passes as UTF-8 and reads the same either way.
    if (is_valid_utf8(bytes)) {
        out.encoding = "UTF-8";
        text = std::string(bytes);
    } else {
        out.encoding = "Windows-1252";
        text = cp1252_to_utf8(bytes);
    }
    out.delimiter = sniff_delimiter(text);

    RecordReader reader;
    if (!reader.read(text, out.delimiter)) {
        out.fatal = "No se pudo leer el archivo como CSV.";
        return out;
    }
    if (reader.records.empty()) {
        out.fatal = "El archivo está vacío.";
        return out;
    }

    // The first record that is not blank is the header, even when empty lines come before it.
    const auto& header = reader.records.front().fields;
    std::map<Column, size_t> where;
    for (size_t i = 0; i < header.size(); ++i) {
        auto c = column_of(header[i]);
        // When two headings mean the same column, the leftmost counts: with "Código" and then
        // "Ref", the code comes from "Código". Unknown headings are ignored.
        if (c && !where.count(*c)) where[*c] = i;
    }
    std::string missing;
    // All the missing columns are gathered before giving up, so the message names them together.
    for (Column c : {Column::Code, Column::Name, Column::Purchase, Column::Selling, Column::Stock}) {
        if (where.count(c)) continue;
        if (!missing.empty()) missing += ", ";
        missing += column_title(c);
    }
    if (!missing.empty()) {
        out.fatal = "Faltan columnas en la fila de encabezado: " + missing +
                    ".\nSe esperan: Código, Nombre, Precio Compra, Precio Venta, Stock, Unidad, Categoría.";
        return out;
    }
    out.has_unit = where.count(Column::Unit) > 0;
    out.has_category = where.count(Column::Category) > 0;
    out.has_iva = where.count(Column::Iva) > 0;

    std::map<std::string, int> first_line_of_code;
    for (size_t r = 1; r < reader.records.size(); ++r) {
        const auto& rec = reader.records[r];
        auto fail = [&](std::string reason) { out.errors.push_back({rec.line, std::move(reason)}); };
        // Cells past the header's last column are allowed only when empty (trailing separators).
        bool extra = false;
        for (size_t i = header.size(); i < rec.fields.size(); ++i)
            if (!trim(rec.fields[i]).empty()) extra = true;
        if (extra) {
            fail("tiene " + std::to_string(rec.fields.size()) + " columnas y el encabezado " +
                 std::to_string(header.size()));
            continue;
        }
        auto cell = [&](Column c) -> std::string {
            // at() throws for a column the header lacks, so the optional ones may be asked for
            // only behind their has_ flags. A row that ends early gives an empty text: no stock
            // then reads as 0, but no price is an error.
            size_t i = where.at(c);
            return i < rec.fields.size() ? trim(rec.fields[i]) : std::string();
        };

        CatalogueRow row;
        row.line = rec.line;
        // The guard is dropped before the length and duplicate checks, so they work on the real
        // code.
        row.code = unguard_text(cell(Column::Code));
        row.name = unguard_text(cell(Column::Name));
        if (row.code.empty()) {
            fail("el código está vacío");
            continue;
        }
        if (row.name.empty()) {
            fail("el nombre está vacío");
            continue;
        }
        if (char_count(row.code) > 191) {
            fail("el código tiene más de 191 caracteres");
            continue;
        }
        if (char_count(row.name) > 255) {
            fail("el nombre tiene más de 255 caracteres");
            continue;
        }
        std::optional<std::string> bad;
        // Each reading runs only if the one before it succeeded, so a row reports its first bad
        // amount alone.
        if (!bad) bad = read_amount(cell(Column::Purchase), "el precio de compra", row.purchase_price, true);
        if (!bad) bad = read_amount(cell(Column::Selling), "el precio de venta", row.selling_price, true);
        if (!bad) bad = read_amount(cell(Column::Stock), "el stock", row.stock);
        if (bad) {
            fail(*bad);
            continue;
        }
        // Without the column row.unit is not touched, while a blank cell under an existing column
        // gives "Unidad".
        if (out.has_unit) {
            std::string u = cell(Column::Unit);
            row.unit = canonical_unit(u);
            if (!row.unit) {
                fail("la unidad «" + u + "» no es una de las unidades del sistema");
                continue;
            }
        }
        if (out.has_category) {
            row.category = unguard_text(cell(Column::Category));
            if (char_count(*row.category) > 191) {
                fail("la categoría tiene más de 191 caracteres");
                continue;
            }
        }
        if (out.has_iva) {
            const std::string t = cell(Column::Iva);
            // A blank cell leaves row.iva unset, and the row is still good.
            if (!t.empty()) {
                // A zero character means the text was not recognised; the rates are compared with
                // those of a default TaxRates.
                const char c = parse_tax_category(t, TaxRates{});
                if (!c) {
                    fail("el IVA «" + t + "» no es E, G, R, A ni una de las alícuotas (0, 16, 8, 31)");
                    continue;
                }
                row.iva = c;
            }
        }
        // The code is recorded only once the row has passed every other check, so a rejected row
        // does not block a later good one with the same code. emplace keeps the first entry, so a
        // third repeat is also reported against the first good row.
        auto [it, fresh] = first_line_of_code.emplace(row.code, row.line);
        if (!fresh) {
            fail("el código «" + row.code + "» ya aparece en la fila " + std::to_string(it->second));
            continue;
        }
        out.rows.push_back(std::move(row));
    }
    return out;
}

std::string write_catalogue_csv(const std::vector<CatalogueRow>& rows) {
    const char d = ';';
    std::string out = "\xEF\xBB\xBF";
    out += "Código;Nombre;Precio Compra;Precio Venta;Stock;Unidad;Categoría;IVA\r\n";
    for (const auto& r : rows) {
        // The guard goes on before the quotes, so the apostrophe ends up inside them and is still
        // there once the CSV is read. Prices keep two decimals and stock three. Values that are
        // not set are written as "Unidad", an empty category and 'G'.
        out += quote_field(guard_text(r.code), d) + d + quote_field(guard_text(r.name), d) + d +
               format_number(r.purchase_price, 2) + d + format_number(r.selling_price, 2) + d +
               format_number(r.stock, 3) + d + quote_field(r.unit.value_or("Unidad"), d) + d +
               quote_field(guard_text(r.category.value_or("")), d) + d + std::string(1, r.iva.value_or('G')) + "\r\n";
    }
    return out;
}

std::vector<CatalogueRow> catalogue_rows_from_products(const std::vector<Product>& products) {
    std::vector<CatalogueRow> out;
    out.reserve(products.size());
    for (const auto& p : products) {
        // Unit, category and IVA are all filled in, so the writer's defaults do not come into play
        // for these rows.
        CatalogueRow r;
        r.code = p.codigo;
        r.name = p.nombre;
        r.purchase_price = p.precio_compra;
        r.selling_price = p.precio_venta;
        r.stock = p.stock;
        r.unit = p.unidad.empty() ? std::string("Unidad") : p.unidad;
        r.category = p.categoria.value_or("");
        r.iva = p.impuesto;
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace vendara
