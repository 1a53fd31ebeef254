#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fiscal/fiscal_types.h"
#include "fiscal/model_caps.h"

// The HKA family's bytes: STX DATA ETX LRC frames, the ENQ status pair and the commands of a
// fiscal document, X and Z, and the S1 information block.
namespace vendara::fiscal::hka {

inline constexpr uint8_t STX = 0x02, ETX = 0x03, EOT = 0x04, ENQ = 0x05, ACK = 0x06, NAK = 0x15, ETB = 0x17;

// XOR of DATA and ETX.
uint8_t lrc(std::string_view data, uint8_t end = ETX);
std::string frame(std::string_view data);

struct Frame {
    std::string data;
    bool etb = false;  // a block of a longer answer (ETB instead of ETX)
};
// A whole frame (STX … ETX/ETB LRC); none when it is malformed or its LRC is wrong.
std::optional<Frame> parse_frame(std::string_view bytes);

// The two bytes ENQ answers: status (STS1) and error (STS2).
struct Status {
    uint8_t sts1 = 0x60, sts2 = 0x40;
    bool fiscal_mode() const { return (sts1 & 0x20) != 0; }
    bool in_fiscal_document() const { return (sts1 & 0x03) == 0x01; }
    bool in_non_fiscal_document() const { return (sts1 & 0x03) == 0x02; }
    bool memory_full() const { return (sts1 & 0x08) != 0; }
    bool idle() const { return (sts1 & 0x03) == 0; }
    bool paper_out() const { return sts2 == 0x41 || sts2 == 0x43; }
    bool mechanical() const { return sts2 == 0x42 || sts2 == 0x43; }
    bool drawer_error() const { return sts2 == 0x48; }
    bool fiscal_error() const { return sts2 == 0x60; }
    bool fiscal_memory_error() const { return sts2 == 0x64 || sts2 == 0x6C; }
    bool no_error() const { return sts2 == 0x40; }
};
Status parse_status(std::string_view data);  // DATA of the ENQ answer: two bytes
std::string status_text(const Status& s);  // Spanish, for the technicians' tool

// The rate character of an invoice line and the digit of a credit-note line.
char rate_char(TaxCategory c);   // E ' ', G '!', R '"', A '#'
char credit_digit(TaxCategory c);  // E '0', G '1', R '2', A '3'

// Zero-padded digits; none when the value does not fit.
std::optional<std::string> digits(int64_t value, int width);

// The commands, as DATA (frame() them to send).
std::optional<std::string> item(const ModelCaps& caps, const FiscalLine& line, DocumentKind kind);
std::string customer_rif(const std::string& rif);    // "iR*J-123456789"
std::string customer_name(const std::string& name);  // "iS*…"
std::string ref_invoice(const std::string& number);  // "iF*…"
std::string ref_date(const std::string& ymd);        // "iD*DD/MM/YYYY"
std::string ref_serial(const std::string& serial);   // "iI*…"
std::optional<std::string> discount_amount(int64_t cents);  // "q-000001000"
std::string subtotal();                                     // "3"
std::optional<std::string> partial_payment(int slot, int64_t cents);  // "2" slot amount(10+2)
std::string direct_payment(int slot);                                 // "1" slot
std::string close_igtf();                                             // "199"
std::string cancel_document();                                        // "7"
std::string report_x();                                               // "I0X"
std::string report_z();                                               // "I0Z"
std::string open_drawer();                                            // "0"
std::string status_s1();                                              // "S1"
std::string status_s2();                                              // "S2"

// The S1 block of the SRP812 family: fields separated by LF, or at the manual's fixed offsets
// when they come without separators.
struct S1 {
    int cashier = 0;
    int64_t subtotal_cents = 0;
    int64_t last_invoice = 0;
    int64_t invoices_today = 0;
    int64_t last_debit_note = 0;
    int64_t last_credit_note = 0;
    int64_t last_non_fiscal = 0;
    int64_t z_counter = 0;
    std::string rif;
    std::string serial;
    std::string time;  // HHMMSS
    std::string date;  // DDMMYY
};
std::optional<S1> parse_s1(std::string_view data);
std::string format_s1(const S1& s);  // with LF separators, as the machine sends it

}  // namespace vendara::fiscal::hka
