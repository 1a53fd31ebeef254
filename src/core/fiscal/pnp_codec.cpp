/*
 * Builds and reads the messages of the PnP protocol. A field list from open_fields(),
 * item_fields() or close_fields() goes through frame(), which adds sequence, command and checksum.
 * An answer comes back through parse_frame(), parse_reply() splits off its two status words, and
 * parse_status_n() reads counters from what is left. Fields are told apart by position, so an
 * empty one is sent as a marker byte and becomes an empty string again on reading. No state is
 * kept here: the caller supplies the sequence number.
 */
#include "fiscal/pnp_codec.h"

#include <charconv>
#include <cstdio>

#include "fiscal/fiscal_text.h"

namespace vendara::fiscal::pnp {

uint16_t checksum(std::string_view b) {
    uint32_t sum = 0;
    for (char c : b) sum += static_cast<uint8_t>(c);
    return static_cast<uint16_t>(sum & 0xFFFF);
}

std::string hex4(uint16_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", v);
    return buf;
}

// The checksum covers STX through ETX. With sequence 0x20, command 0x38 and no fields, 0x02 + 0x20
// + 0x38 + 0x03 gives "005D". Field text goes in as it is, so it must not contain FS, or the
// reader would see two fields.
std::string frame(uint8_t seq, uint8_t cmd, const std::vector<std::string>& fields) {
    std::string f;
    f += static_cast<char>(STX);
    f += static_cast<char>(seq);
    f += static_cast<char>(cmd);
    for (const auto& field : fields) {
        f += static_cast<char>(FS);
        if (field.empty()) f += static_cast<char>(EMPTY_FIELD);
        else f += field;
    }
    f += static_cast<char>(ETX);
    return f + hex4(checksum(f));
}

// Wraps from LAST_SEQ to FIRST_SEQ; a value outside that range also restarts at FIRST_SEQ.
uint8_t next_seq(uint8_t seq) { return seq >= LAST_SEQ || seq < FIRST_SEQ ? FIRST_SEQ : static_cast<uint8_t>(seq + 1); }

// All four characters must be hex digits, in either letter case: "0x1F" stops at the x and gives
// none.
std::optional<uint16_t> parse_hex4(std::string_view s) {
    if (s.size() != 4) return std::nullopt;
    uint16_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + 4, v, 16);
    if (r.ec != std::errc() || r.ptr != s.data() + 4) return std::nullopt;
    return v;
}

std::optional<Message> parse_frame(std::string_view b) {
    // A message without fields has 8 bytes: STX, sequence, command, ETX and four checksum digits.
    if (b.size() < 8 || static_cast<uint8_t>(b[0]) != STX) return std::nullopt;
    size_t etx = b.size() - 5;
    if (static_cast<uint8_t>(b[etx]) != ETX) return std::nullopt;
    auto sum = parse_hex4(b.substr(etx + 1));
    if (!sum || *sum != checksum(b.substr(0, etx + 1))) return std::nullopt;
    Message m;
    m.seq = static_cast<uint8_t>(b[1]);
    m.cmd = static_cast<uint8_t>(b[2]);
    std::string_view body = b.substr(3, etx - 3);
    // FS comes before each field, so FS alone yields one empty field and an empty body yields
    // none.
    if (!body.empty()) {
        if (static_cast<uint8_t>(body[0]) != FS) return std::nullopt;
        size_t start = 1;
        for (;;) {
            size_t fs = body.find(static_cast<char>(FS), start);
            std::string_view field = body.substr(start, fs == std::string_view::npos ? std::string_view::npos : fs - start);
            if (field.size() == 1 && static_cast<uint8_t>(field[0]) == EMPTY_FIELD) field = {};
            m.fields.emplace_back(field);
            if (fs == std::string_view::npos) break;
            start = fs + 1;
        }
    }
    return m;
}

// data starts at the third field. "ERROR104" in one of its entries sets error to 104; if several
// match, the last one stands.
std::optional<Reply> parse_reply(const Message& m) {
    if (m.fields.size() < 2) return std::nullopt;
    auto p = parse_hex4(m.fields[0]);
    auto f = parse_hex4(m.fields[1]);
    if (!p || !f) return std::nullopt;
    Reply r;
    r.seq = m.seq;
    r.cmd = m.cmd;
    r.printer.bits = *p;
    r.fiscal.bits = *f;
    r.data.assign(m.fields.begin() + 2, m.fields.end());
    for (const auto& d : r.data) {
        if (d.rfind("ERROR", 0) == 0) {
            int code = 0;
            std::from_chars(d.data() + 5, d.data() + d.size(), code);
            r.error = code;
        }
    }
    return r;
}

std::string error_text(int code) {
    switch (code) {
        case 30: return "Error de comando";
        case 32: return "Error de secuencia";
        case 41: return "Error al imprimir";
        case 71: return "Desborde de totales";
        case 91: return "Límite de memoria fiscal";
        case 95: return "Error en trama de datos (BCC)";
        case 101: return "Son necesarios los datos del cliente";
        case 104: return "Es necesario un reporte Z";
        case 121: return "Tasa no válida";
        case 131: return "Subtotal cero";
        default:
            // Low codes name the field at fault: 7 gives "Error en el campo 7".
            if (code >= 1 && code < 20) return "Error en el campo " + std::to_string(code);
            return "Error " + std::to_string(code);
    }
}

// Writes no point, padding or sign, so 12.50 goes out as "1250".
std::string amount(int64_t cents) { return std::to_string(cents < 0 ? -cents : cents); }
std::string quantity(int64_t milli) { return std::to_string(milli < 0 ? -milli : milli); }
// 1600 basis points give "1600" and 800 give "0800"; a negative rate counts as zero.
std::string rate(int bp) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04d", bp < 0 ? 0 : bp % 10000);
    return buf;
}

// Returns nine fields for either kind so that positions hold; an invoice leaves the reference
// fields empty. The date "2024-05-17" becomes "240517", and one under 10 characters becomes empty.
std::vector<std::string> open_fields(const FiscalDocument& doc, const std::string& ref_time) {
    bool credit = doc.kind == DocumentKind::CreditNote;
    std::string ref_date;  // AAMMDD
    if (credit && doc.ref_invoice_date.size() >= 10)
        ref_date = doc.ref_invoice_date.substr(2, 2) + doc.ref_invoice_date.substr(5, 2) + doc.ref_invoice_date.substr(8, 2);
    return {machine_text(doc.customer_name, 38),
            machine_text(doc.customer_rif, 12),
            credit ? machine_text(doc.ref_invoice_number, 20) : "",
            credit ? machine_text(doc.ref_machine_serial, 20) : "",
            ref_date,
            credit ? ref_time : "",
            credit ? "D" : "",
            "",
            ""};
}

// Signs are checked here because amount() and quantity() would drop them. A price of zero passes.
std::optional<std::vector<std::string>> item_fields(const ModelCaps& caps, const FiscalLine& line, int rate_bp) {
    if (line.quantity_milli <= 0 || line.unit_price_cents < 0) return std::nullopt;
    std::string desc = machine_text(line.description, static_cast<size_t>(caps.description_length));
    return std::vector<std::string>{desc.empty() ? std::string("Articulo") : desc, quantity(line.quantity_milli),
                                    amount(line.unit_price_cents), rate(rate_bp), "M"};
}

// 500 foreign cents give "U" and "500"; zero or less closes with "T" alone.
std::vector<std::string> close_fields(int64_t foreign_cents) {
    if (foreign_cents > 0) return {"U", amount(foreign_cents)};
    return {"T"};
}

std::optional<StatusN> parse_status_n(const Reply& r) {
    // Fields after the two status words: last sequence, state code, last command, date, time,
    // invoices of the period, DNF of the period, current invoice, current DNF, last Z.
    if (r.data.size() < 10) return std::nullopt;
    // Text that does not start with a number counts as 0 instead of failing the whole answer.
    auto num = [](const std::string& s) {
        int64_t v = 0;
        std::from_chars(s.data(), s.data() + s.size(), v);
        return v;
    };
    StatusN s;
    s.state_code = r.data[1];
    s.date = r.data[3];
    s.time = r.data[4];
    s.invoices_period = num(r.data[5]);
    s.current_invoice = num(r.data[7]);
    s.last_z = num(r.data[9]);
    return s;
}

}  // namespace vendara::fiscal::pnp
