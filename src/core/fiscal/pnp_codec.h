#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fiscal/fiscal_types.h"
#include "fiscal/model_caps.h"

// The PnP family's bytes: STX SEQ CMD {FS field} ETX and a four-hex-digit sum; the printer and
// fiscal status words every answer carries; "ERROR" answers; the DC2 keep-alive.
namespace vendara::fiscal::pnp {

inline constexpr uint8_t STX = 0x02, ETX = 0x03, FS = 0x1C, DC2 = 0x12, EMPTY_FIELD = 0x7F;
inline constexpr uint8_t FIRST_SEQ = 0x20, LAST_SEQ = 0x7F;

// Commands.
inline constexpr uint8_t CMD_STATUS = 0x38, CMD_REPORT = 0x39, CMD_OPEN = 0x40, CMD_TEXT = 0x41, CMD_ITEM = 0x42,
                         CMD_SUBTOTAL = 0x43, CMD_CLOSE = 0x45, CMD_DRAWER1 = 0x7B, CMD_SERIALS = 0x80;

// The sum of every byte from STX to ETX inclusive, low 16 bits.
uint16_t checksum(std::string_view from_stx_to_etx);
std::string hex4(uint16_t v);  // "05D9"
// An empty field travels as 0x7F, as the manual's examples send it.
std::string frame(uint8_t seq, uint8_t cmd, const std::vector<std::string>& fields);
// The next sequence number after `seq`, within 0x20..0x7F.
uint8_t next_seq(uint8_t seq);

struct Message {
    uint8_t seq = 0;
    uint8_t cmd = 0;
    std::vector<std::string> fields;  // 0x7F fields as ""
};
// A whole frame (STX … ETX and four hex digits); none when malformed or its sum is wrong.
std::optional<Message> parse_frame(std::string_view bytes);

// The two status words.
struct PrinterStatus {
    uint16_t bits = 0;
    bool failure() const { return bits & (1u << 2); }
    bool offline() const { return bits & (1u << 3); }
    bool paper_out() const { return bits & (1u << 14); }
};
struct FiscalStatus {
    uint16_t bits = 0;
    bool fiscal_memory_error() const { return bits & (1u << 0); }
    bool work_memory_error() const { return bits & (1u << 1); }
    bool unknown_command() const { return bits & (1u << 3); }
    bool invalid_field() const { return bits & (1u << 4); }
    bool invalid_for_state() const { return bits & (1u << 5); }
    bool totals_overflow() const { return bits & (1u << 6); }
    bool memory_full() const { return bits & (1u << 7); }
    bool z_required() const { return bits & (1u << 11); }
    bool invoice_open() const { return bits & (1u << 12); }
    bool non_fiscal_open() const { return bits & (1u << 13); }
};
std::optional<uint16_t> parse_hex4(std::string_view s);

// An answer: its status words, its data fields and, for an "ERROR" answer, the error number.
struct Reply {
    uint8_t seq = 0;
    uint8_t cmd = 0;
    PrinterStatus printer;
    FiscalStatus fiscal;
    std::vector<std::string> data;  // the fields after the two status words
    std::optional<int> error;       // the "ERROR<n>" answer's number
};
std::optional<Reply> parse_reply(const Message& m);
std::string error_text(int code);  // the manual's map, in Spanish

// Amounts without the decimal point: céntimos as "nnnnnnnnn" with two implied decimals.
std::string amount(int64_t cents);
std::string quantity(int64_t milli);  // thousandths, "1000" = 1
std::string rate(int basis_points);   // "1600" = 16.00 %

// The fields of the commands.
std::vector<std::string> open_fields(const FiscalDocument& doc, const std::string& ref_time = {});
std::optional<std::vector<std::string>> item_fields(const ModelCaps& caps, const FiscalLine& line, int rate_bp);
// "T" without a foreign-currency payment; "U" and the foreign amount for IGTF.
std::vector<std::string> close_fields(int64_t foreign_cents);

// The answer to the status command with "N".
struct StatusN {
    std::string date, time;  // AAMMDD, HHMMSS
    int64_t invoices_period = 0;
    int64_t current_invoice = 0;
    int64_t last_z = 0;
    std::string state_code;  // "00" ready, "01" invoice open, "04" Z required
};
std::optional<StatusN> parse_status_n(const Reply& r);

}  // namespace vendara::fiscal::pnp
