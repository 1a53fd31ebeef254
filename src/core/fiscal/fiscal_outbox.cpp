/*
 * Keeps the queue of fiscal documents in the documento_fiscal table and moves each row through its
 * states. A row enters as FISCAL_PENDING through enqueue, begin_attempt counts a try, and
 * mark_printed or mark_failed then records how it ended. A failed row stays among those waiting
 * returns, so it comes up again until it is marked printed. The row's id ties these calls
 * together, and the reads share one column list and one row mapper. Database errors reach the
 * caller as exceptions, except in enqueue, which logs them and returns a failed result.
 */
#include "fiscal/fiscal_outbox.h"

#include "db/transaction.h"
#include "util/clock.h"

namespace vendara {

namespace {

// record_of looks these columns up by name, so a field added there must be added here too.
constexpr const char* COLUMNS =
    "documento_fiscal_id, venta_codigo, df_tipo, df_estado, df_numero, df_serial, df_numero_z, df_intentos, "
    "df_ultimo_error, df_numero_previo, df_creado, df_impreso";

// NULL and stored empty text both come back as an empty string, so callers cannot tell them apart.
std::string text_or_empty(const Value& v) { return v.is_null() ? std::string() : v.as_text(); }

FiscalDocumentRecord record_of(const Row& r) {
    FiscalDocumentRecord d;
    d.id = r["documento_fiscal_id"].as_int();
    d.venta_codigo = text_or_empty(r["venta_codigo"]);
    d.tipo = text_or_empty(r["df_tipo"]);
    d.estado = text_or_empty(r["df_estado"]);
    d.numero = text_or_empty(r["df_numero"]);
    d.serial = text_or_empty(r["df_serial"]);
    // A NULL Z number or previous number leaves the field as the record initialises it, while a
    // NULL attempt count is read as 0.
    if (!r["df_numero_z"].is_null()) d.numero_z = r["df_numero_z"].as_int();
    d.intentos = r["df_intentos"].is_null() ? 0 : r["df_intentos"].as_int();
    d.ultimo_error = text_or_empty(r["df_ultimo_error"]);
    if (!r["df_numero_previo"].is_null()) d.numero_previo = r["df_numero_previo"].as_int();
    d.creado = text_or_empty(r["df_creado"]);
    d.impreso = text_or_empty(r["df_impreso"]);
    return d;
}

std::vector<FiscalDocumentRecord> records_of(const Rows& rows) {
    std::vector<FiscalDocumentRecord> out;
    out.reserve(rows.size());
    for (const auto& r : rows) out.push_back(record_of(r));
    return out;
}

}  // namespace

// Pads the number with zeros on the left to eight characters: serial "ABC" and number "123" give
// "ABC-00000123". A longer number is kept whole.
std::string fiscal_control_number(const std::string& serial, const std::string& numero) {
    std::string n = numero;
    if (n.size() < 8) n = std::string(8 - n.size(), '0') + n;
    return serial + "-" + n;
}

ResultOf<int64_t> FiscalOutbox::enqueue(const std::string& venta_codigo, fiscal::DocumentKind kind) {
    const std::string tipo = fiscal::kind_name(kind);
    try {
        auto conn = get_connection();
        Transaction tx(conn);
        // The kind is part of the lookup, so one sale can hold both an invoice row and a credit
        // note row.
        auto found = conn.execute("SELECT documento_fiscal_id FROM documento_fiscal WHERE venta_codigo = %s AND df_tipo = %s",
                                  {venta_codigo, tipo})
                         .fetchone();
        if (found) {
            // The existing row is returned whatever its state: a printed document is not queued
            // twice and a failed one is not reset to pending.
            tx.commit();
            return ResultOf<int64_t>::success((*found)[0].as_int(), "El documento fiscal ya estaba en cola");
        }
        int64_t id = conn.execute("INSERT INTO documento_fiscal (venta_codigo, df_tipo, df_estado, df_intentos, df_creado) "
                                  "VALUES (%s, %s, %s, 0, %s)",
                                  {venta_codigo, tipo, FISCAL_PENDING, now_local("%Y-%m-%d %H:%M:%S")})
                         .lastrowid();
        tx.commit();
        return ResultOf<int64_t>::success(id, "Documento fiscal en cola");
    } catch (const std::exception& e) {
        logger_.error(std::string("No se pudo poner en cola el documento fiscal: ") + e.what());
        return ResultOf<int64_t>::failure(e.what());
    }
}

std::vector<FiscalDocumentRecord> FiscalOutbox::waiting() {
    auto conn = get_connection();
    return records_of(conn.execute(std::string("SELECT ") + COLUMNS +
                                       " FROM documento_fiscal WHERE df_estado IN (%s, %s) ORDER BY documento_fiscal_id",
                                   {FISCAL_PENDING, FISCAL_FAILED})
                          .fetchall());
}

std::vector<FiscalDocumentRecord> FiscalOutbox::list(int64_t limit) {
    auto conn = get_connection();
    // A limit below 1 is raised to 1, so 0 or -5 still returns the newest row.
    return records_of(conn.execute(std::string("SELECT ") + COLUMNS +
                                       " FROM documento_fiscal ORDER BY documento_fiscal_id DESC LIMIT " +
                                       std::to_string(limit < 1 ? 1 : limit))
                          .fetchall());
}

std::vector<FiscalDocumentRecord> FiscalOutbox::for_sale(const std::string& venta_codigo) {
    auto conn = get_connection();
    return records_of(conn.execute(std::string("SELECT ") + COLUMNS +
                                       " FROM documento_fiscal WHERE venta_codigo = %s ORDER BY documento_fiscal_id",
                                   {venta_codigo})
                          .fetchall());
}

std::optional<FiscalDocumentRecord> FiscalOutbox::find(const std::string& venta_codigo, fiscal::DocumentKind kind) {
    for (auto& d : for_sale(venta_codigo))
        if (d.tipo == fiscal::kind_name(kind)) return d;
    return std::nullopt;
}

void FiscalOutbox::begin_attempt(int64_t id, int64_t numero_previo) {
    auto conn = get_connection();
    Transaction tx(conn);
    // The count is raised from the stored value, so the row need not be read first. Each try
    // overwrites df_numero_previo, leaving only the latest. The state is untouched, so a row whose
    // try is interrupted here still shows up in waiting.
    conn.execute("UPDATE documento_fiscal SET df_intentos = df_intentos + 1, df_numero_previo = %s "
                 "WHERE documento_fiscal_id = %s",
                 {numero_previo, id});
    tx.commit();
}

void FiscalOutbox::mark_printed(const FiscalDocumentRecord& doc, const std::string& numero, const std::string& serial,
                                std::optional<int64_t> numero_z) {
    auto conn = get_connection();
    Transaction tx(conn);
    // Printing clears the error left by an earlier failed try.
    conn.execute("UPDATE documento_fiscal SET df_estado = %s, df_numero = %s, df_serial = %s, df_numero_z = %s, "
                 "df_ultimo_error = NULL, df_impreso = %s WHERE documento_fiscal_id = %s",
                 {FISCAL_PRINTED, numero, serial, Value(numero_z), now_local("%Y-%m-%d %H:%M:%S"), doc.id});
    // Only an invoice is copied to the sale; a credit note leaves the sale's fiscal columns as
    // they were, still naming the invoice. Both updates share one transaction, so the row and its
    // sale are committed together.
    if (doc.tipo == fiscal::kind_name(fiscal::DocumentKind::Invoice))
        conn.execute("UPDATE venta SET venta_fiscal_numero = %s, venta_fiscal_serial = %s, venta_fiscal_control = %s "
                     "WHERE venta_codigo = %s",
                     {numero, serial, fiscal_control_number(serial, numero), doc.venta_codigo});
    tx.commit();
}

// Keeps at most the first 250 bytes of the error. The attempt count is not raised here, because
// begin_attempt has already counted the try.
void FiscalOutbox::mark_failed(int64_t id, const std::string& error) {
    auto conn = get_connection();
    Transaction tx(conn);
    conn.execute("UPDATE documento_fiscal SET df_estado = %s, df_ultimo_error = %s WHERE documento_fiscal_id = %s",
                 {FISCAL_FAILED, error.substr(0, 250), id});
    tx.commit();
}

// Writes to the cash session, not to the queue. An id with no matching session updates nothing and
// raises no error.
void FiscalOutbox::store_session_z(int64_t sesion_id, int64_t z) {
    auto conn = get_connection();
    Transaction tx(conn);
    conn.execute("UPDATE sesion_caja SET sesion_fiscal_z = %s WHERE sesion_id = %s", {z, sesion_id});
    tx.commit();
}

}  // namespace vendara
