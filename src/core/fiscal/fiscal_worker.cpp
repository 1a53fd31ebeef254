/*
 * Walks the fiscal queue against one machine and reports how many documents were printed, failed
 * or still wait. Each pass of the loop reads the machine, then either records a document found
 * already printed, or builds, marks, prints and records it. The outbox holds the state that
 * outlives a run, so its marks must surround the print in this order. Standard exceptions from the
 * queue, the builder or the driver are caught here and do not reach the caller.
 */
#include "fiscal/fiscal_worker.h"

namespace vendara::fiscal {

FiscalIssueReport issue_waiting(FiscalOutbox& outbox, FiscalDriver& driver, const DocumentBuilder& build,
                                const Logger& logger) {
    FiscalIssueReport report;
    std::vector<FiscalDocumentRecord> waiting;
    try {
        waiting = outbox.waiting();
    } catch (const std::exception& e) {
        report.message = std::string("No se pudo leer la cola fiscal: ") + e.what();
        return report;
    }
    size_t i = 0;
    for (; i < waiting.size(); ++i) {
        const auto& doc = waiting[i];
        // Any tipo other than the invoice name is measured against the credit-note counter.
        const bool invoice = doc.tipo == kind_name(DocumentKind::Invoice);
        try {
            FiscalInfo info;
            FiscalOutcome r = driver.read_info(info);
            if (!r.ok) {
                outbox.mark_failed(doc.id, r.message());
                report.message = r.message();
                ++report.failed;
                break;
            }
            const int64_t last = invoice ? info.last_invoice : info.last_credit_note;
            // With 120 kept from the earlier try and the machine now at 121, the document is
            // recorded as 121. With the machine still at 120 it goes on to be issued.
            if (doc.numero_previo && last > *doc.numero_previo) {
                std::string number = std::to_string(*doc.numero_previo + 1);
                logger.warning("Documento fiscal de " + doc.venta_codigo + " ya impreso (número " + number +
                               "); se registra sin imprimir de nuevo");
                outbox.mark_printed(doc, number, info.serial, info.z_counter + 1);
                report.numbers.push_back(number);
                ++report.printed;
                continue;
            }
            auto built = build(doc);
            // Nothing was sent to the machine, so a missing sale fails alone and the documents
            // behind it still get their turn.
            if (!built) {
                outbox.mark_failed(doc.id, "La venta " + doc.venta_codigo + " no se encontró");
                ++report.failed;
                continue;
            }
            outbox.begin_attempt(doc.id, last);
            FiscalOutcome out = driver.issue(*built);
            if (!out.ok) {
                logger.warning("Documento fiscal de " + doc.venta_codigo + " no emitido: " + out.message() +
                               (out.detail.empty() ? "" : " (" + out.detail + ")"));
                outbox.mark_failed(doc.id, out.message());
                report.message = out.message();
                ++report.failed;
                break;
            }
            outbox.mark_printed(doc, out.number, out.serial.empty() ? info.serial : out.serial, info.z_counter + 1);
            report.numbers.push_back(out.number);
            ++report.printed;
        } catch (const std::exception& e) {
            // The store failed around a print: what the machine did is read again next time.
            report.message = std::string("Error al registrar el documento fiscal: ") + e.what();
            logger.error(report.message);
            ++report.failed;
            break;
        }
    }
    try {
        report.waiting = static_cast<int>(outbox.waiting().size());
    } catch (const std::exception&) {
        // Taking the smaller number keeps the unsigned subtraction from wrapping; 5 read and 2
        // printed leave 3.
        report.waiting = static_cast<int>(waiting.size() - std::min(waiting.size(), static_cast<size_t>(report.printed)));
    }
    return report;
}

}  // namespace vendara::fiscal
