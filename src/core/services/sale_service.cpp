#include "services/sale_service.h"

#include <cmath>
#include <map>
#include <vector>

#include "database_manager.h"
#include "db/fault.h"
#include "db/migrations.h"
#include "db/retry.h"
#include "db/transaction.h"
#include "util/pynum.h"
#include "util/strings.h"

namespace vendara {

int64_t SaleService::ensure_public_client() {
    if (int64_t id = public_client_.load()) return id;
    // Terminals on two cluster nodes may make it at the same moment: one of them runs again.
    int64_t id = retry_conflicts([&] {
        auto conn = db_.get_connection();
        Transaction tx(conn);
        int64_t made = ensure_walk_in_client(conn);
        tx.commit();
        return made;
    });
    public_client_.store(id);
    return id;
}

ResultOf<SaleReceipt> SaleService::process_sale(const SaleData& sale_data) {
    SaleData sale = sale_data;
    // Every check (stock line by line, the client's credit, the session, the tenders) is made by
    // the store inside the sale's transaction, where a sale on another terminal cannot slip in
    // between: a look before it would only read the same rows twice.
    try {
        if (!sale.cliente_id || *sale.cliente_id == 0) sale.cliente_id = ensure_public_client();
    } catch (const std::exception& e) {
        logger_.error(std::string("Error al procesar venta: ") + e.what());
        return ResultOf<SaleReceipt>::failure(fault_message(e));
    }
    // The payload's handle names the code on a retry; the store makes one from the clock otherwise.
    // A conflict with another terminal's write runs the recording again from the start.
    ResultOf<std::string> result = retry_conflicts([&] { return db_.sales->registrar_venta(sale, sale.codigo); });
    if (!result.ok) {
        logger_.error("Error al procesar venta: " + result.message);
        auto failed = ResultOf<SaleReceipt>::failure(result.message);
        // An unknown outcome names the code it tried, so the same cart can be sent again with it.
        failed.value.codigo = result.value;
        return failed;
    }
    logger_.info("Venta procesada exitosamente: " + result.value);
    // The receipt is the sale as stored, read back whole, so the ticket printed now and any
    // reprint later come from the same rows.
    SaleReceipt receipt;
    try {
        if (auto stored = db_.sales->get_sale_receipt(result.value)) receipt = std::move(*stored);
    } catch (const std::exception& e) {
        logger_.error(std::string("Error al leer la venta registrada: ") + e.what());
    }
    // The sale stands even when it could not be read back; its code is known.
    receipt.codigo = result.value;
    return ResultOf<SaleReceipt>::success(std::move(receipt), result.message);
}

}  // namespace vendara
