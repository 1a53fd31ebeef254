// The facade's drawer operation: the one place an "Abrir gaveta" outside a sale goes through, so
// who may open it and the record of each opening sit beside the pulse itself.
#include "database_manager.h"
#include "printing/receipt_printer.h"

namespace vendara {

Result DatabaseManager::abrir_gaveta(const printing::ReceiptPrinterSettings& printer) {
    if (printer.mode != printing::ReceiptMode::EscPos)
        return Result::failure("La gaveta se abre con la impresora de tickets: configúrela como ESC/POS en "
                               "Configuración → Impresora de Tickets.");
    // Who may open it, the supervisor's approval and the record of each opening are the
    // permissions' own drawer operation; the pulse is what it runs when allowed.
    return abrir_gaveta("Apertura sin venta", [&]() -> Result {
        Result r = printing::open_drawer(printer);
        if (r.ok) {
            logger.info("Gaveta abierta en " + printer.uri);
            return Result::success("Gaveta abierta.");
        }
        logger.warning(r.message);
        return r;
    });
}

}  // namespace vendara
