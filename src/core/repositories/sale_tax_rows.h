// IVA inside the sale and void transactions: the rates in force, each line's figures and the
// tax document rows (`venta_impuesto`) of a sale and of its void. Private to the stores.
#pragma once
#include <string>
#include <vector>

#include "db/connection.h"
#include "records/sale.h"
#include "records/tax.h"
#include "services/tax_math.h"

namespace vendara {

// The rates configured for the day `ymd` ("YYYY-MM-DD"): per key, the latest row not after it;
// the legal defaults (16, 8, 31) where none is configured.
TaxRates rates_in_force(UniversalConnection& conn, const std::string& ymd);
// Whether shelf prices hold the tax (on unless switched off).
bool prices_include_tax(UniversalConnection& conn);
// The category new products take ('G' unless configured).
char default_tax_category(UniversalConnection& conn);

// Each cart line's tax, from its product's category now and the rates of `ymd`.
std::vector<LineTax> cart_line_taxes(UniversalConnection& conn, const std::vector<SaleLine>& items,
                                     const std::string& ymd);

// Writes a tax document row of `code`: `documento` is "venta" or "anulacion".
void insert_tax_document(UniversalConnection& conn, const std::string& code, const std::string& documento,
                         const std::string& fecha, const std::string& hora, const TaxBreakdown& b, double igtf);
// The void of `code`: its sale's figures with the opposite sign, dated `fecha` `hora`.
void insert_void_tax_document(UniversalConnection& conn, const std::string& code, const std::string& fecha,
                              const std::string& hora);

// The figures of a stored tax document of `code` ("venta" or "anulacion"); zero when none.
TaxBreakdown stored_tax_breakdown(UniversalConnection& conn, const std::string& code,
                                  const std::string& documento = "venta");
// The same figures from a row of venta_impuesto read by name.
TaxBreakdown tax_breakdown_from_row(const Row& r);

// Upgrade: seeds the rates when none is configured, and gives every sale stored before taxes
// were kept its tax document (and its void's), from its lines. Idempotent.
void upgrade_sale_taxes(UniversalConnection& conn);

}  // namespace vendara
