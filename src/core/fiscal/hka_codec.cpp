/*
 * Turns fiscal data into the command strings and frames of the HKA protocol, and the machine's
 * bytes back into status and S1 values. Command builders return bare DATA; frame() wraps it for
 * sending, and an answer goes through parse_frame() before parse_status() or parse_s1() reads it.
 * Amounts travel as fixed-width digits without a decimal point, so the builders that carry one
 * return none when it does not fit. The functions keep no state between calls.
 */
#include "fiscal/hka_codec.h"

#include <charconv>

#include "fiscal/fiscal_text.h"

namespace vendara::fiscal::hka {

// STX stays out of the sum, while the closing byte goes in. For "S1" that is 0x53 ^ 0x31 ^ 0x03 =
// 0x61.
uint8_t lrc(std::string_view data, uint8_t end) {
    uint8_t x = 0;
    for (char c : data) x ^= static_cast<uint8_t>(c);
    return x ^ end;
}

std::string frame(std::string_view data) {
    std::string f;
    f.reserve(data.size() + 3);
    f += static_cast<char>(STX);
    f.append(data);
    f += static_cast<char>(ETX);
    f += static_cast<char>(lrc(data));
    return f;
}

// The shortest frame is STX, end byte and LRC with no data, hence the minimum of 3. The end byte
// enters the LRC as received, so a block ending in ETB checks out too.
std::optional<Frame> parse_frame(std::string_view b) {
    if (b.size() < 3 || static_cast<uint8_t>(b[0]) != STX) return std::nullopt;
    auto end = static_cast<uint8_t>(b[b.size() - 2]);
    if (end != ETX && end != ETB) return std::nullopt;
    std::string_view data = b.substr(1, b.size() - 3);
    if (lrc(data, end) != static_cast<uint8_t>(b.back())) return std::nullopt;
    return Frame{std::string(data), end == ETB};
}

// Fewer than two bytes leave the defaults 0x60 and 0x40, which read as fiscal mode, idle and no
// error. Callers must check the length first, as HkaDriver::enq() does.
Status parse_status(std::string_view data) {
    Status s;
    if (data.size() >= 2) {
        s.sts1 = static_cast<uint8_t>(data[0]);
        s.sts2 = static_cast<uint8_t>(data[1]);
    }
    return s;
}

std::string status_text(const Status& s) {
    std::string t = s.fiscal_mode() ? "Modo fiscal" : "Modo entrenamiento";
    if (s.memory_full()) t += ", memoria fiscal llena";
    t += s.in_fiscal_document() ? ", documento fiscal abierto" : s.in_non_fiscal_document() ? ", documento no fiscal abierto"
                                                                                          : ", en espera";
    if (s.paper_out()) t += ", sin papel";
    if (s.mechanical()) t += ", error mecánico";
    if (s.drawer_error()) t += ", error de gaveta";
    if (s.fiscal_error()) t += ", error fiscal";
    if (s.fiscal_memory_error()) t += ", error de memoria fiscal";
    return t;
}

char rate_char(TaxCategory c) {
    switch (c) {
        case 'E': return ' ';
        case 'R': return '"';
        case 'A': return '#';
        default: return '!';
    }
}

char credit_digit(TaxCategory c) {
    switch (c) {
        case 'E': return '0';
        case 'R': return '2';
        case 'A': return '3';
        default: return '1';
    }
}

// The width check also keeps the padding count from going below zero. 1000 at width 9 becomes
// "000001000".
std::optional<std::string> digits(int64_t value, int width) {
    if (value < 0) return std::nullopt;
    std::string s = std::to_string(value);
    if (static_cast<int>(s.size()) > width) return std::nullopt;
    return std::string(static_cast<size_t>(width) - s.size(), '0') + s;
}

namespace {
// Dropping decimals truncates: 1255 thousandths taken to two decimals become 125.
int64_t scale(int64_t v, int from_decimals, int to_decimals) {
    while (to_decimals > from_decimals) {
        v *= 10;
        ++from_decimals;
    }
    while (to_decimals < from_decimals) {
        v /= 10;
        --from_decimals;
    }
    return v;
}
}  // namespace

// An invoice line in category G for 12.50 and quantity 2, with 8 + 2 and 5 + 3 digits, gives "!",
// "0000001250", "00002000" and the description. On a credit note "d1" takes the place of "!".
std::optional<std::string> item(const ModelCaps& caps, const FiscalLine& line, DocumentKind kind) {
    if (!is_tax_category(line.category) || line.quantity_milli <= 0) return std::nullopt;
    auto price = digits(scale(line.unit_price_cents, 2, caps.price_decimals), caps.price_int_digits + caps.price_decimals);
    auto qty = digits(scale(line.quantity_milli, 3, caps.qty_decimals), caps.qty_int_digits + caps.qty_decimals);
    if (!price || !qty) return std::nullopt;
    std::string cmd = kind == DocumentKind::Invoice ? std::string(1, rate_char(line.category))
                                                    : std::string("d") + credit_digit(line.category);
    return cmd + *price + *qty + machine_text(line.description, static_cast<size_t>(caps.description_length));
}

std::string customer_rif(const std::string& rif) { return "iR*" + machine_text(rif, 20); }
std::string customer_name(const std::string& name) { return "iS*" + machine_text(name, 40); }
std::string ref_invoice(const std::string& number) { return "iF*" + machine_text(number, 20); }
// Slices by position, so "2024-05-17" becomes "iD*17/05/2024"; a date under 10 characters goes out
// unchanged.
std::string ref_date(const std::string& ymd) {
    // The manual writes the affected invoice's date as DD/MM/YYYY.
    if (ymd.size() >= 10) return "iD*" + ymd.substr(8, 2) + "/" + ymd.substr(5, 2) + "/" + ymd.substr(0, 4);
    return "iD*" + ymd;
}
std::string ref_serial(const std::string& serial) { return "iI*" + machine_text(serial, 20); }

std::optional<std::string> discount_amount(int64_t cents) {
    auto d = digits(cents, 9);
    if (!d) return std::nullopt;
    return "q-" + *d;
}

std::string subtotal() { return "3"; }

// Slot 0 would pass digits() as "00", so it is refused on its own. Slot 1 with 2500 cents gives
// "2", "01" and "000000002500".
std::optional<std::string> partial_payment(int slot, int64_t cents) {
    auto s = digits(slot, 2);
    auto a = digits(cents, 12);
    if (!s || !a || slot < 1) return std::nullopt;
    return "2" + *s + *a;
}

// Slot 99 would give the same bytes as close_igtf(), so callers must keep slots within the model's
// payment_slots, as HkaDriver::issue() does.
std::string direct_payment(int slot) {
    std::string cmd(1, '1');
    cmd += digits(slot, 2).value_or("01");
    return cmd;
}
std::string close_igtf() { return "199"; }
std::string cancel_document() { return "7"; }
std::string report_x() { return "I0X"; }
std::string report_z() { return "I0Z"; }
std::string open_drawer() { return "0"; }
std::string status_s1() { return "S1"; }
std::string status_s2() { return "S2"; }

namespace {
// std::from_chars does not skip blanks, so leading ones are passed over first. A field without
// digits gives 0, which cannot be told from a real zero.
int64_t to_int(std::string_view s) {
    int64_t v = 0;
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    std::from_chars(s.data() + i, s.data() + s.size(), v);
    return v;
}
std::string trimmed(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && s[a] == ' ') ++a;
    while (b > a && s[b - 1] == ' ') --b;
    return std::string(s.substr(a, b - a));
}
// Field widths of the SRP812 family's S1, in order.
constexpr int S1_WIDTHS[] = {4, 17, 8, 5, 8, 5, 8, 5, 8, 5, 4, 4, 11, 10, 6, 6};
// The 16 widths add up to 114 bytes, the least an answer without separators may hold.
constexpr size_t S1_FIELDS = sizeof(S1_WIDTHS) / sizeof(S1_WIDTHS[0]);
}  // namespace

// One LF anywhere selects the separated layout, where widths do not matter; otherwise fields are
// cut at their offsets, the last invoice starting at byte 21. Fields past the sixteenth are
// ignored, and indexes 5, 7, 9 and 11 are not kept.
std::optional<S1> parse_s1(std::string_view data) {
    std::vector<std::string_view> f;
    if (data.find('\n') != std::string_view::npos) {
        size_t start = 0;
        while (start <= data.size()) {
            size_t nl = data.find('\n', start);
            if (nl == std::string_view::npos) nl = data.size();
            f.push_back(data.substr(start, nl - start));
            start = nl + 1;
        }
    } else {
        size_t at = 0;
        for (int w : S1_WIDTHS) {
            if (at + static_cast<size_t>(w) > data.size()) return std::nullopt;
            f.push_back(data.substr(at, static_cast<size_t>(w)));
            at += static_cast<size_t>(w);
        }
    }
    if (f.size() < S1_FIELDS || f[0].size() < 2 || f[0].substr(0, 2) != "S1") return std::nullopt;
    S1 s;
    s.cashier = static_cast<int>(to_int(f[0].substr(2)));
    s.subtotal_cents = to_int(f[1]);
    s.last_invoice = to_int(f[2]);
    s.invoices_today = to_int(f[3]);
    s.last_debit_note = to_int(f[4]);
    s.last_credit_note = to_int(f[6]);
    s.last_non_fiscal = to_int(f[8]);
    s.z_counter = to_int(f[10]);
    s.rif = trimmed(f[12]);
    s.serial = trimmed(f[13]);
    s.time = std::string(f[14]);
    s.date = std::string(f[15]);
    return s;
}

// Writes the separated layout that parse_s1() reads, with fixed zeros at the indexes it does not
// keep. A number that is negative or too wide becomes an empty field, which reads back as 0.
std::string format_s1(const S1& s) {
    auto pad = [](std::string v, int w) {
        if (static_cast<int>(v.size()) < w) v += std::string(static_cast<size_t>(w) - v.size(), ' ');
        return v.substr(0, static_cast<size_t>(w));
    };
    const std::string parts[S1_FIELDS] = {
        "S1" + digits(s.cashier, 2).value_or("00"),
        digits(s.subtotal_cents, 17).value_or(""),
        digits(s.last_invoice, 8).value_or(""),
        digits(s.invoices_today, 5).value_or(""),
        digits(s.last_debit_note, 8).value_or(""),
        "00000",
        digits(s.last_credit_note, 8).value_or(""),
        "00000",
        digits(s.last_non_fiscal, 8).value_or(""),
        "00000",
        digits(s.z_counter, 4).value_or(""),
        "0000",
        pad(s.rif, 11),
        pad(s.serial, 10),
        pad(s.time, 6),
        pad(s.date, 6)};
    std::string out;
    for (size_t i = 0; i < S1_FIELDS; ++i) {
        if (i) out += '\n';
        out += parts[i];
    }
    return out;
}

}  // namespace vendara::fiscal::hka
