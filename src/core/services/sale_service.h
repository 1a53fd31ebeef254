#pragma once
#include <cstdint>

#include "repositories/base_repository.h"
#include "repositories/sale_data.h"
#include "services/base_service.h"

namespace vendara {

// The business rules of a sale: stock for every line, the credit limit of a sale on credit,
// the walk-in client, the sale code; the sale store records it in one transaction.
class SaleService : public BaseService {
public:
    using BaseService::BaseService;

    // ok=true carries the sale code in `message`; otherwise the refusal or the engine's text.
    Result process_sale(const SaleData& sale_data);
    // The id of the client named "Publico" (letter case aside), created when missing.
    int64_t ensure_public_client();
};

}  // namespace vendara
