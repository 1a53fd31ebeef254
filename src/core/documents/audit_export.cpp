/*
 * Turns audit entries into a CSV file or a one-sheet workbook. Both writers take their column
 * names from audit_export_headings and their values from cells, so those two lists must keep the
 * same length and order. The CSV is built whole in memory and handed over in one call, while the
 * workbook goes cell by cell through libxlsxwriter, whose error codes check turns into exceptions.
 */
#include "documents/audit_export.h"

#include <xlsxwriter.h>

#include <stdexcept>

#include "settings/settings_file.h"
#include "util/strings.h"

namespace vendara {

namespace {
std::vector<std::string> cells(const AuditEntry& e) {
    return {e.fecha,     e.usuario_nombre, e.aprobador_nombre, e.terminal, e.accion,
            e.objeto,    e.antes,          e.despues,          e.motivo,   e.resultado};
}

// Quotes a field only when it holds a comma, a quote or a line break, doubling the quotes inside:
// 5" tubo becomes "5"" tubo".
std::string csv_field(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    return "\"" + replace_all(s, "\"", "\"\"") + "\"";
}

void check(lxw_error err, const char* what) {
    if (err != LXW_NO_ERROR) throw std::runtime_error(std::string(what) + ": " + lxw_strerror(err));
}

// Passes the text through code points and back, so the workbook gets only what utf8_encode
// produces.
std::string clean(const std::string& s) { return utf8_encode(utf8_decode(s)); }
}  // namespace

const std::vector<std::string>& audit_export_headings() {
    static const std::vector<std::string> h = {"Fecha",  "Usuario", "Aprobado por", "Terminal", "Acción",
                                               "Objeto", "Antes",   "Después",      "Motivo",   "Resultado"};
    return h;
}

void write_audit_csv(const std::vector<AuditEntry>& rows, const std::filesystem::path& out) {
    std::string text = "\xEF\xBB\xBF";
    const auto& h = audit_export_headings();
    for (size_t i = 0; i < h.size(); ++i) text += (i ? "," : "") + csv_field(h[i]);
    text += "\r\n";
    for (const AuditEntry& e : rows) {
        auto c = cells(e);
        for (size_t i = 0; i < c.size(); ++i) text += (i ? "," : "") + csv_field(c[i]);
        text += "\r\n";
    }
    write_file_atomically(out, text);
}

void write_audit_xlsx(const std::vector<AuditEntry>& rows, const std::filesystem::path& out) {
    lxw_workbook* wb = workbook_new(out.c_str());
    if (!wb) throw std::runtime_error("no se pudo crear el libro " + out.string());
    try {
        lxw_worksheet* ws = workbook_add_worksheet(wb, "Auditoría");
        if (!ws) throw std::runtime_error("no se pudo crear la hoja Auditoría");
        lxw_format* heading = workbook_add_format(wb);
        format_set_bold(heading);
        const auto& h = audit_export_headings();
        for (size_t c = 0; c < h.size(); ++c)
            check(worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), h[c].c_str(), heading), "encabezado");
        check(worksheet_set_column(ws, 0, 0, 20, nullptr), "ancho de columnas");
        // Column indexes start at 0 and the range includes its end, so ten headings give columns 1
        // to 9.
        check(worksheet_set_column(ws, 1, static_cast<lxw_col_t>(h.size() - 1), 18, nullptr), "ancho de columnas");
        lxw_row_t row = 1;
        for (const AuditEntry& e : rows) {
            auto c = cells(e);
            for (size_t i = 0; i < c.size(); ++i)
                check(worksheet_write_string(ws, row, static_cast<lxw_col_t>(i), clean(c[i]).c_str(), nullptr), "fila");
            ++row;
        }
    } catch (...) {
        // Closing also frees the workbook, so it is needed on failure too; its result is dropped
        // to keep the first error.
        workbook_close(wb);
        throw;
    }
    // Stays outside the try: this call already frees the workbook, and the handler would close it
    // a second time.
    check(workbook_close(wb), "guardando el libro");
}

}  // namespace vendara
