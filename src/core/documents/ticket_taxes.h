// The IVA block of a sale's ticket: exempt amount, base and tax per rate and the IGTF apart,
// each in dollars and in bolívares at the sale's rate (invoices priced in foreign currency
// must show both). The receipt printers print the same lines.
#pragma once
#include <string>
#include <vector>

#include "documents/document_data.h"
#include "documents/pdf_writer.h"
#include "records/tax.h"

namespace vendara {

struct TaxSummaryLine {
    std::string etiqueta;  // "EXENTO (E)", "BI G (16%)", "IVA G (16%)", ..., "IGTF"
    double usd = 0;
    double bs = 0;  // at the sale's rate, to the cent
};

// The lines of the block, in print order; a category the sale has none of is left out.
std::vector<TaxSummaryLine> tax_summary_lines(const TaxBreakdown& b, double tasa, double igtf);

// " G" after a line's amount: its category letter; empty when not known.
std::string tax_letter_suffix(const DocumentLine& line);

// The session's block on the closure report: dollars only (its sales had rates of their own).
void write_closure_taxes(PdfWriter& pdf, const ClosureData& data);

// Writes the block on a ticket (nothing when the ticket carries no tax figures).
void write_ticket_taxes(PdfWriter& pdf, const TicketData& data);

}  // namespace vendara
