#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the program hands a fiscal machine and what it answers, in the units the machines count
// in: money in integer céntimos of bolívar, quantities in thousandths. No doubles cross this line.
namespace vendara::fiscal {

enum class Protocol { None, Hka, Pnp };
std::string protocol_name(Protocol p);          // "none", "hka", "pnp"
std::optional<Protocol> parse_protocol(const std::string& s);

// The shop's tax categories: 'E' exento, 'G' general, 'R' reducida, 'A' adicional.
using TaxCategory = char;
bool is_tax_category(char c);

enum class DocumentKind { Invoice, CreditNote };
std::string kind_name(DocumentKind k);  // "factura", "nota_credito"

struct FiscalLine {
    std::string description;
    int64_t quantity_milli = 0;    // 1.500 kg -> 1500
    int64_t unit_price_cents = 0;  // bolívar céntimos, before tax
    TaxCategory category = 'G';
};

// One payment on the machine: the slot it is booked to and its amount in bolívar céntimos.
// Foreign-currency slots make the machine add IGTF.
struct FiscalPayment {
    int slot = 1;
    int64_t amount_cents = 0;
    bool foreign = false;
};

struct FiscalDocument {
    DocumentKind kind = DocumentKind::Invoice;
    std::string customer_rif;
    std::string customer_name;
    std::vector<FiscalLine> lines;
    int64_t discount_cents = 0;  // on the subtotal, 0 when none
    std::vector<FiscalPayment> payments;
    // A credit note names the invoice it corrects.
    std::string ref_invoice_number;
    std::string ref_invoice_date;    // "YYYY-MM-DD"
    std::string ref_machine_serial;
};

// Why a machine did not do what it was asked, in the words the cashier reads.
enum class FiscalErrorKind { None, NoResponse, PaperOut, ZRequired, Rejected, Checksum, Port, Busy, FiscalMemory };
std::string error_message(FiscalErrorKind k);  // "Impresora sin papel", …

struct FiscalOutcome {
    bool ok = false;
    FiscalErrorKind error = FiscalErrorKind::None;
    std::string detail;  // the machine's own code or text, for the log
    // When the document was issued: its number and the machine's serial.
    std::string number;
    std::string serial;
    int64_t z_number = 0;

    static FiscalOutcome success() { return {true, FiscalErrorKind::None, {}, {}, {}, 0}; }
    static FiscalOutcome failure(FiscalErrorKind k, std::string d = {}) { return {false, k, std::move(d), {}, {}, 0}; }
    std::string message() const { return ok ? std::string() : error_message(error); }
};

// What the machine says about itself.
struct FiscalInfo {
    std::string serial;
    std::string rif;
    int64_t last_invoice = 0;
    int64_t last_credit_note = 0;
    int64_t z_counter = 0;
    std::vector<int> rates_bp;  // programmed rates in hundredths of a percent: 1600 = 16%
    bool document_open = false;
    bool paper_out = false;
    bool z_required = false;
};

}  // namespace vendara::fiscal
