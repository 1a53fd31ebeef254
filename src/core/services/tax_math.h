// IVA of a line and of a sale, to the cent. Pure functions: the store, the documents and the
// tests all use these, so a ticket, a report and the sales book can never disagree.
#pragma once
#include <string>
#include <vector>

#include "records/tax.h"

namespace vendara {

// One line's tax as it is stored.
struct LineTax {
    char categoria = IVA_GENERAL;
    double alicuota = 0;  // percent
    double base = 0;      // dollars, to the cent
    double iva = 0;       // dollars, to the cent
    double total = 0;     // base + iva, to the cent: what the line charges
};

// The tax of a line whose amount (quantity × price, already rounded to the cent) is `importe`.
// With prices that include tax the line charges `importe`, split so that base + iva = importe
// ($11.60 at 16 % is 10.00 + 1.60); without, the base is `importe` and the tax comes on top.
// An exempt line (or a rate of 0) has no tax.
LineTax line_tax(double importe, char categoria, double alicuota, bool precios_incluyen_iva);

// The sale's figures per category: the sum of its lines' rounded figures, added in cents, so
// exento + bases + taxes is exactly the sum of the lines' totals.
TaxBreakdown sale_breakdown(const std::vector<LineTax>& lines);

// The same figures with the opposite sign: a void or a credit note of the sale.
TaxBreakdown negated(const TaxBreakdown& b);

// Adds `b` to `into`, in cents (the rates are taken from `b` where `into` has none).
void accumulate(TaxBreakdown& into, const TaxBreakdown& b);

// The figures in bolívares at `tasa`, each rounded to the cent; the total is the sum of the
// parts, so the bolívar figures add up as the dollar ones do.
TaxBreakdown in_bolivares(const TaxBreakdown& b, double tasa);

// "Exento", "General", "Reducida", "Adicional"; empty for anything else.
std::string tax_category_name(char categoria);

// Reads a category as an import or a person writes it: the letter (E/G/R/A), its name
// ("Exento", "general"), or a rate ("16", "16%", "8,0", "0") matched against `rates`.
// Returns 0 when it is none of them.
char parse_tax_category(const std::string& text, const TaxRates& rates);

// The rate as a document prints it: "16%", "8%", "31%", "12.5%".
std::string rate_text(double alicuota);

}  // namespace vendara
