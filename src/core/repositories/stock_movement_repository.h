#pragma once
#include <optional>
#include <string>
#include <vector>

#include "records/stock_movement.h"
#include "repositories/base_repository.h"

namespace vendara {

// The ledger's reads and the stock changes that exist only to correct it: adjustments with a
// reason and physical counts. Every write keeps the product and its movements in one transaction.
class StockMovementRepository : public BaseRepository {
public:
    using BaseRepository::BaseRepository;

    // A product's movements, oldest first, with the user's name. Throws DbError.
    std::vector<StockMovement> get_kardex(const KardexQuery& q);
    // Adds each line's signed quantity to its product's stock, all or none: a line that would
    // leave a stock below zero refuses the whole set with the product's name. `motivo` is one of
    // adjustment_reasons(); the note goes with it.
    Result apply_adjustments(const std::vector<StockAdjustmentLine>& lines, const std::string& motivo,
                             const std::string& nota, std::optional<int64_t> usuario_id);
    // What a count would change now: each counted product against the stock it holds. Throws DbError.
    std::vector<CountDifference> preview_count(const std::vector<StockAdjustmentLine>& counted);
    // Sets each counted product's stock to what was counted, as one set of count movements
    // under one reference ("TI-…"), which the message names.
    Result apply_count(const std::vector<StockAdjustmentLine>& counted, std::optional<int64_t> usuario_id);
    // Products whose movements do not add up to their stock (within a thousandth). Throws DbError.
    std::vector<LedgerMismatch> ledger_mismatches();
};

}  // namespace vendara
