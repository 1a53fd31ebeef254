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
    // A retry of a sale whose outcome was not known goes straight to the store: when the sale
    // stands, the stock and credit it took would refuse it here.
    const bool retry = sale.codigo.has_value();
    std::optional<ResultOf<SaleReceipt>> refused;
    try {
        // The looks are reads: after a dropped connection (the server died while the terminal
        // was idle) they run again on the server the pool moves to, like the recording below.
        refused = retry_conflicts([&]() -> std::optional<ResultOf<SaleReceipt>> {
            // A quick look before the transaction, for the usual refusal; the store checks the
            // stock again inside it, where a sale on another terminal cannot slip in between.
            // One read for every product (a connection and a round trip per line cost more than the
            // check on a server); the lines of one product are compared with its stock together.
            if (!retry) {
                std::vector<int64_t> ids;
                for (const SaleLine& item : sale.items) ids.push_back(item.id);
                const std::map<int64_t, double> stock = db_.products->get_stocks(ids);
                for (const auto& [pid, need] : quantities_by_product(sale.items)) {
                    auto found = stock.find(pid);
                    double current_stock = found == stock.end() ? 0.0 : found->second;
                    if (std::llround(current_stock * 1000) < need.first)
                        return ResultOf<SaleReceipt>::failure("Stock insuficiente para " + need.second +
                                                              ": Disponible " + pynum(current_stock));
                }
            }
            if (!sale.cliente_id || *sale.cliente_id == 0) sale.cliente_id = ensure_public_client();
            // A sale on credit is always checked, the walk-in client's too (whose limit is 0).
            if (sale.tipo_pago == "Crédito" && !retry) {
                Result credit = db_.clients->verificar_cupo_credito(*sale.cliente_id, stored_sale_total(sale.items));
                if (!credit.ok) return ResultOf<SaleReceipt>::failure("Límite de crédito excedido: " + credit.message);
            }
            return std::nullopt;
        });
    } catch (const std::exception& e) {
        logger_.error(std::string("Error al procesar venta: ") + e.what());
        return ResultOf<SaleReceipt>::failure(fault_message(e));
    }
    if (refused) return std::move(*refused);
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
