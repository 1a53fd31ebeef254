#pragma once
#include <chrono>
#include <cstddef>
#include <string>

#include "documents/document_data.h"
#include "printing/escpos_encoder.h"

namespace vendara::printing {

// How a receipt is laid out on the roll.
struct ReceiptOptions {
    std::size_t columns = 48;  // 48 on an 80 mm roll, 32 on a 58 mm one (font A)
    CodePage code_page = CodePage::PC858;
    bool qr = false;            // the sale code as a QR under the totals
    bool pulse_drawer = false;  // open the drawer as the receipt starts
    bool cut = true;
};

// The columns of font A on a roll `paper_mm` wide: 32 on 58 mm, 48 on 80 mm (and wider).
std::size_t columns_for_paper(int paper_mm);

// The sale receipt from the stored sale's document data, the same the PDF ticket is drawn from:
// the business heading, the sale, every line with its full name, totals in dollars and
// bolívares, the tenders with their references and IGTF, what was received and the change as a
// positive amount in its currency, the client and due date of a credit sale, and "COPIA" on a
// reprint. Long texts wrap; nothing is cut.
Bytes receipt_bytes(const TicketData& data, const ReceiptOptions& options, std::chrono::system_clock::time_point now);

// A short test page: the business heading, "Prueba de impresión", the table in use and the
// Spanish letters and signs, so a technician can see at once whether the code page is right.
Bytes test_receipt_bytes(const BusinessConfig& business, const ReceiptOptions& options,
                         std::chrono::system_clock::time_point now);

// Only the drawer's pulse (with the printer reset first).
Bytes drawer_bytes();

}  // namespace vendara::printing
