#pragma once
#include <map>
#include <string>

#include "fiscal/fiscal_settings.h"
#include "fiscal/fiscal_types.h"
#include "records/fiscal_document.h"
#include "records/sale_receipt.h"

namespace vendara::fiscal {

// What a stored sale line carries that decides its tax on the machine.
struct FiscalLineSource {
    const SaleReceiptLine& line;
    bool producto_exento = false;  // the product's exento_iva flag
};

// The one place a sale line's tax category is decided: the category the line was sold under;
// for a line stored without one, 'E' for a product flagged exento and 'G' otherwise.
TaxCategory fiscal_category_of(const FiscalLineSource& src);

// The stored sale as the machine's document: lines in bolívares at the sale's own rate,
// tenders to their slots (dollar tenders to foreign-currency slots, without the IGTF the
// machine adds itself); the change is the machine's to work out.
struct SaleFiscalInput {
    const SaleReceipt& sale;
    std::map<int64_t, bool> exento_by_product;
    std::string customer_rif;  // empty for the walk-in client
};
FiscalDocument invoice_of_sale(const SaleFiscalInput& in, const FiscalSettings& s);
// The credit note of a void: the same lines, naming the printed invoice.
FiscalDocument credit_note_of_sale(const SaleFiscalInput& in, const FiscalSettings& s, const FiscalDocumentRecord& invoice,
                                   const std::string& invoice_date);

int64_t bs_cents(double dollars, double tasa);

}  // namespace vendara::fiscal
