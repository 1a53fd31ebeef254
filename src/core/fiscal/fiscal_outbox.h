#pragma once
#include <optional>
#include <string>
#include <vector>

#include "fiscal/fiscal_types.h"
#include "records/fiscal_document.h"
#include "repositories/base_repository.h"

namespace vendara {

// The store of the fiscal outbox (table documento_fiscal). Each write is its own transaction,
// committed before the machine is spoken to, so a crash between the two loses nothing.
class FiscalOutbox : public BaseRepository {
public:
    using BaseRepository::BaseRepository;

    // Adds the sale's document of that kind once; a second call finds the first and changes
    // nothing. The key of the row in `value`.
    ResultOf<int64_t> enqueue(const std::string& venta_codigo, fiscal::DocumentKind kind);
    // Those still owed, oldest first. Throws DbError.
    std::vector<FiscalDocumentRecord> waiting();
    // Every document (newest first), or those of one sale. Throws DbError.
    std::vector<FiscalDocumentRecord> list(int64_t limit = 200);
    std::vector<FiscalDocumentRecord> for_sale(const std::string& venta_codigo);
    std::optional<FiscalDocumentRecord> find(const std::string& venta_codigo, fiscal::DocumentKind kind);

    // Counts the try and keeps the machine's last number as it stood just before it.
    void begin_attempt(int64_t id, int64_t numero_previo);
    // The document printed: its number and serial on the row, and on the sale for an invoice.
    void mark_printed(const FiscalDocumentRecord& doc, const std::string& numero, const std::string& serial,
                      std::optional<int64_t> numero_z);
    void mark_failed(int64_t id, const std::string& error);
    // The Z counter printed at a session's closing.
    void store_session_z(int64_t sesion_id, int64_t z);
};

// The control number a printed document carries: the machine's serial and its number.
std::string fiscal_control_number(const std::string& serial, const std::string& numero);

}  // namespace vendara
