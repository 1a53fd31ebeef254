#pragma once
#include <atomic>
#include <cstdint>

#include "repositories/base_repository.h"
#include "records/sale.h"
#include "records/sale_receipt.h"
#include "services/base_service.h"

namespace vendara {

// The business rules of a sale: stock for every line, the credit limit of a sale on credit,
// the walk-in client, the sale code; the sale store records it in one transaction.
class SaleService : public BaseService {
public:
    using BaseService::BaseService;

    // ok=true carries the stored sale in `value` (its code in `value.codigo`; "Venta {code}
    // registrada" in `message`); otherwise the refusal or the engine's text.
    ResultOf<SaleReceipt> process_sale(const SaleData& sale_data);
    // The id of the walk-in client "Publico", found by its document key once and then
    // remembered; made again when missing (a factory reset, a deletion).
    int64_t ensure_public_client();
    // Forgets the remembered id (after the walk-in client may have been deleted).
    void forget_public_client() { public_client_.store(0); }

private:
    std::atomic<int64_t> public_client_{0};
};

}  // namespace vendara
