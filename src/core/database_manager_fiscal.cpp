// The facade's fiscal machine: the outbox of documents owed by stored sales, and the machine's
// reports. The sale is always stored first; its document follows through the outbox.
#include <set>

#include "database_manager.h"
#include "fiscal/fiscal_outbox.h"
#include "fiscal/fiscal_worker.h"
#include "fiscal/sale_to_fiscal.h"

namespace vendara {

namespace {
// Queues the fiscal documents owed by stored sales, prints them on the machine and runs its
// reports. Sales and voids add records to the outbox; issuing later passes each waiting record to
// build_fiscal_document, which reads the sale again and shapes what the driver prints. Printing
// and reports come in pairs: one overload takes a driver, the other gets one from
// with_configured_machine. Both take machine_mutex_ in the same thread, so it has to be recursive.
// fiscal_mutex_ guards only the settings.
FiscalIssueReport port_failure(const std::string& why) {
    FiscalIssueReport r;
    r.message = why;
    r.failed = 1;
    return r;
}
}  // namespace

void DatabaseManager::set_fiscal_settings(const fiscal::FiscalSettings& s) {
    std::lock_guard<std::mutex> l(fiscal_mutex_);
    fiscal_settings_ = s;
}

// Returns a copy, so a long job on the machine works with one set of settings and doesn't hold up
// a change to them.
fiscal::FiscalSettings DatabaseManager::fiscal_settings() const {
    std::lock_guard<std::mutex> l(fiscal_mutex_);
    return fiscal_settings_;
}

ResultOf<int64_t> DatabaseManager::enqueue_fiscal_document(const std::string& venta_codigo, fiscal::DocumentKind kind) {
    FiscalOutbox outbox(pool, logger, cache, engine);
    return outbox.enqueue(venta_codigo, kind);
}

void DatabaseManager::enqueue_sale_invoice(const std::string& venta_codigo) {
    // With no machine in use a sale owes no document, so nothing is queued.
    if (!fiscal_enabled() || venta_codigo.empty()) return;
    auto r = enqueue_fiscal_document(venta_codigo, fiscal::DocumentKind::Invoice);
    // The sale is already stored, so a failure here is only logged and the caller isn't told.
    if (!r.ok) logger.error("La venta " + venta_codigo + " quedó sin documento fiscal en cola: " + r.message);
}

void DatabaseManager::enqueue_void_credit_note(int64_t venta_id) {
    // A void of a sale whose invoice the machine printed owes a credit note, whatever the
    // terminal's machine is now.
    try {
        auto conn = get_connection();
        auto row = conn.execute("SELECT venta_codigo FROM venta WHERE venta_id = %s", {venta_id}).fetchone();
        if (!row) return;
        const std::string code = (*row)[0].as_text();
        FiscalOutbox outbox(pool, logger, cache, engine);
        auto inv = outbox.find(code, fiscal::DocumentKind::Invoice);
        // A record in any state is enough to queue the note; build_fiscal_document holds it back
        // until the invoice is printed.
        if (!inv) return;
        auto r = outbox.enqueue(code, fiscal::DocumentKind::CreditNote);
        if (!r.ok) logger.error("La nota de crédito de " + code + " no quedó en cola: " + r.message);
    } catch (const std::exception& e) {
        logger.error(std::string("No se pudo poner en cola la nota de crédito: ") + e.what());
    }
}

std::vector<FiscalDocumentRecord> DatabaseManager::get_fiscal_documents(const std::string& venta_codigo, int64_t limit) {
    FiscalOutbox outbox(pool, logger, cache, engine);
    // The limit applies only to the general list; with a sale code it is ignored.
    return venta_codigo.empty() ? outbox.list(limit) : outbox.for_sale(venta_codigo);
}

std::vector<FiscalDocumentRecord> DatabaseManager::get_waiting_fiscal_documents() {
    FiscalOutbox outbox(pool, logger, cache, engine);
    return outbox.waiting();
}

// Builds the document from the stored sale at printing time. An empty result means there is
// nothing to print now: the sale wasn't found, or a credit note's invoice isn't printed yet.
std::optional<fiscal::FiscalDocument> DatabaseManager::build_fiscal_document(const FiscalDocumentRecord& doc) {
    auto sale = sales->get_sale_receipt(doc.venta_codigo);
    if (!sale) return std::nullopt;
    fiscal::SaleFiscalInput in{*sale, {}, {}};
    // A set, so a product on several lines is looked up once: lines with products 7, 7 and 9 make
    // two queries.
    std::set<int64_t> ids;
    for (const auto& l : sale->lineas) ids.insert(l.producto_id);
    auto conn = get_connection();
    for (int64_t id : ids) {
        auto r = conn.execute("SELECT exento_iva FROM producto WHERE producto_id = %s", {id}).fetchone();
        // A missing product or a null flag counts as not exempt.
        in.exento_by_product[id] = r && !(*r)[0].is_null() && (*r)[0].as_int() != 0;
    }
    // Only a registered customer supplies a document number from the client record; for an
    // occasional one the field stays unset.
    if (sale->cliente_id && !sale->cliente_ocasional) {
        if (auto c = clients->get_client(*sale->cliente_id)) in.customer_rif = c->cliente_numero_documento;
    }
    const fiscal::FiscalSettings settings = fiscal_settings();
    // The record keeps its kind as text, so it is compared with the kind's name. Whatever isn't an
    // invoice is handled as a credit note from here on.
    if (doc.tipo == fiscal::kind_name(fiscal::DocumentKind::Invoice)) return fiscal::invoice_of_sale(in, settings);
    FiscalOutbox outbox(pool, logger, cache, engine);
    auto inv = outbox.find(doc.venta_codigo, fiscal::DocumentKind::Invoice);
    // A credit note waits until the invoice it names has its number.
    if (!inv || inv->estado != FISCAL_PRINTED) return std::nullopt;
    return fiscal::credit_note_of_sale(in, settings, *inv, sale->fecha);
}

FiscalIssueReport DatabaseManager::issue_pending_fiscal_documents(fiscal::FiscalDriver& driver) {
    // Held for the whole run, so a report from another thread can't come between the documents on
    // the line.
    std::lock_guard<std::recursive_mutex> l(machine_mutex_);
    FiscalOutbox outbox(pool, logger, cache, engine);
    FiscalIssueReport r = fiscal::issue_waiting(
        outbox, driver, [this](const FiscalDocumentRecord& d) { return build_fiscal_document(d); }, logger);
    // Listeners are told only if something was printed, since otherwise no sale has a new fiscal
    // number to show.
    if (r.printed > 0) changes_.notify({StoreChangeKind::Sale});
    return r;
}

// Opens the configured line, builds a driver and runs f with it under the machine lock. The type f
// returns must have a static failure_of(message), used when no machine is set or the line won't
// open; the small wrapper structs below exist to provide it. Exceptions thrown by f itself are not
// caught here.
template <class F>
auto DatabaseManager::with_configured_machine(F&& f) -> decltype(f(std::declval<fiscal::FiscalDriver&>())) {
    using R = decltype(f(std::declval<fiscal::FiscalDriver&>()));
    const fiscal::FiscalSettings s = fiscal_settings();
    if (!s.enabled()) return R::failure_of("No hay impresora fiscal configurada");
    std::lock_guard<std::recursive_mutex> l(machine_mutex_);
    std::unique_ptr<fiscal::Transport> line;
    try {
        line = fiscal::open_serial(s.serial());
    } catch (const std::exception& e) {
        return R::failure_of(e.what());
    }
    // The driver works over *line, so line is declared first and destroyed last. Both end with
    // this call, so f must not keep the driver.
    auto driver = fiscal::make_driver(s, *line);
    return f(*driver);
}

namespace {
// The shapes with_configured_machine hands back on a failure before the machine is reached.
struct IssueOut {
    FiscalIssueReport r;
    static IssueOut failure_of(const std::string& m) { return {port_failure(m)}; }
};
struct ResultOut {
    Result r;
    static ResultOut failure_of(const std::string& m) { return {Result::failure(m)}; }
};
struct ZOut {
    ResultOf<int64_t> r;
    static ZOut failure_of(const std::string& m) { return {ResultOf<int64_t>::failure(m)}; }
};
struct InfoOut {
    ResultOf<fiscal::FiscalInfo> r;
    static InfoOut failure_of(const std::string& m) { return {ResultOf<fiscal::FiscalInfo>::failure(m)}; }
};
}  // namespace

FiscalIssueReport DatabaseManager::issue_pending_fiscal_documents() {
    return with_configured_machine([this](fiscal::FiscalDriver& d) { return IssueOut{issue_pending_fiscal_documents(d)}; })
        .r;
}

Result DatabaseManager::fiscal_report_x(fiscal::FiscalDriver& driver) {
    // The permission comes before the lock, so a refused user doesn't wait for the machine.
    // Through the overload without a driver, the line is already open by then.
    auto g = guard_unaudited(perm::caja_operar, "Reporte X");
    if (!g) return g.refusal();
    std::lock_guard<std::recursive_mutex> l(machine_mutex_);
    auto r = driver.x_report();
    if (!r.ok) return Result::failure(r.message());
    return Result::success("Reporte X emitido");
}

Result DatabaseManager::fiscal_report_x() {
    return with_configured_machine([this](fiscal::FiscalDriver& d) { return ResultOut{fiscal_report_x(d)}; }).r;
}

ResultOf<int64_t> DatabaseManager::fiscal_report_z(fiscal::FiscalDriver& driver, std::optional<int64_t> sesion_id) {
    auto g = guard(perm::caja_operar, "Reporte Z");
    if (!g) return g.refusal_as<ResultOf<int64_t>>();
    std::lock_guard<std::recursive_mutex> l(machine_mutex_);
    auto r = driver.z_report();
    if (!r.ok) return ResultOf<int64_t>::failure(r.message());
    // Without a session id the number is only returned, not stored.
    if (sesion_id) {
        try {
            FiscalOutbox(pool, logger, cache, engine).store_session_z(*sesion_id, r.z_number);
        } catch (const std::exception& e) {
            logger.error(std::string("El reporte Z se emitió pero no se guardó con la sesión: ") + e.what());
            // The report has already come out of the machine and can't be undone, so the failure
            // message carries its number.
            return ResultOf<int64_t>::failure("El reporte Z " + std::to_string(r.z_number) +
                                               " se emitió, pero no se pudo guardar con la sesión");
        }
        // Reached only once the number is stored, so listeners that reload the session will find
        // it.
        changes_.notify({StoreChangeKind::SessionClosed, *sesion_id});
    }
    return ResultOf<int64_t>::success(r.z_number, "Reporte Z N° " + std::to_string(r.z_number) + " emitido");
}

ResultOf<int64_t> DatabaseManager::fiscal_report_z(std::optional<int64_t> sesion_id) {
    return with_configured_machine([&](fiscal::FiscalDriver& d) { return ZOut{fiscal_report_z(d, sesion_id)}; }).r;
}

ResultOf<fiscal::FiscalInfo> DatabaseManager::fiscal_status() {
    return with_configured_machine([](fiscal::FiscalDriver& d) {
               fiscal::FiscalInfo info;
               auto r = d.read_info(info);
               // Uses the wrapper's failure so that both returns have the same type, as a lambda
               // with a deduced return type requires.
               if (!r.ok) return InfoOut::failure_of(r.message());
               return InfoOut{ResultOf<fiscal::FiscalInfo>::success(info, r.detail)};
           })
        .r;
}

// An unknown session and one without a Z number both give an empty result.
std::optional<int64_t> DatabaseManager::get_session_fiscal_z(int64_t sesion_id) {
    auto conn = get_connection();
    auto row = conn.execute("SELECT sesion_fiscal_z FROM sesion_caja WHERE sesion_id = %s", {sesion_id}).fetchone();
    if (!row || (*row)[0].is_null()) return std::nullopt;
    return (*row)[0].as_int();
}

// Chooses the line about the fiscal document for a sale's ticket: its number once printed, or that
// it is pending. A read error is logged and never stops the ticket.
std::string DatabaseManager::fiscal_ticket_note(const std::string& venta_codigo) {
    try {
        FiscalOutbox outbox(pool, logger, cache, engine);
        auto inv = outbox.find(venta_codigo, fiscal::DocumentKind::Invoice);
        if (inv && inv->estado == FISCAL_PRINTED)
            return "Factura fiscal N° " + inv->numero + " · Máquina " + inv->serial;
        if (inv) return "Factura fiscal pendiente de impresión";
    } catch (const std::exception& e) {
        logger.warning(std::string("No se pudo leer el documento fiscal de la venta: ") + e.what());
    }
    // Reached when there is no invoice record or it couldn't be read. With a machine enabled the
    // note is left empty, because calling the sale non-fiscal could be untrue.
    return fiscal_enabled() ? std::string() : std::string("Documento no fiscal");
}

}  // namespace vendara
