#pragma once
#include <optional>
#include <vector>

#include "records/liquor.h"
#include "repositories/base_repository.h"

namespace vendara {

// Goods a client paid for and collects over time. Deposits never move stock: the goods left
// stock with the sale; a deposit only tracks what is still held for the client.
class LiquorRepository : public BaseRepository {
public:
    using BaseRepository::BaseRepository;

    // The deposits, newest first; only those with something left unless `show_completed`; a
    // search matches client name, product name or sale code. Lets a failure through (DbError).
    std::vector<LiquorDeposit> get_liquor_deposits(const std::string& search = "", bool show_completed = false);
    // Liquor or service lines of the client's sales that are not on deposit yet, newest sale
    // first, at most `limit` of them. Empty on any failure.
    std::vector<LiquorPendingItem> get_client_pending_items(int64_t cliente_id, int64_t limit = 200);
    // The most one deposit or one hand-over can hold: anything larger is a typing slip.
    static constexpr double MAX_CANTIDAD = 100000.0;

    // The notes are accepted and not stored: the deposit has no place for them. With a sale
    // code, the sale must be the client's and hold the product; the line goes on deposit once
    // (a second deposit for the same sale and product is refused, also from another terminal)
    // and never for more than the sale sold of it.
    Result add_liquor_deposit(int64_t cliente_id, int64_t producto_id, double cantidad,
                              const std::optional<std::string>& venta_codigo = std::nullopt,
                              const std::string& notas = "");
    // Hands over part or all of what is held; never more than is left. Each hand-over is kept
    // in the dispatch history.
    Result dispatch_liquor(int64_t deposito_id, double cantidad);
    // The hand-overs, newest first, of one deposit or of all, at most `limit` of them. Lets a
    // failure through.
    std::vector<LiquorDispatch> get_liquor_dispatches(std::optional<int64_t> deposito_id = std::nullopt, int64_t limit = 500);
};

}  // namespace vendara
