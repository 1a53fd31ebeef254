/*
 * Runs each document or print request as a job on its own detached thread. The public methods read
 * the clock on the caller's thread, move their inputs into shared constant data and hand `start` a
 * Job of closures. `start` either writes a file under a temporary name and renames it, or calls
 * `send` for a printer; then it logs, calls the callback, fulfils the future and lowers the
 * running count, in that order. Threads hold the shared state by shared_ptr and nothing of the
 * service itself.
 */
#include "documents/print_service.h"
#include "documents/sales_book.h"

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <stdexcept>
#include <mutex>
#include <thread>

#include "documents/closure_report.h"
#include "documents/document_folder.h"
#include "documents/precuenta.h"
#include "documents/sales_report.h"
#include "documents/sales_xlsx.h"
#include "documents/ticket.h"
#include "util/clock.h"

namespace vendara {

namespace fs = std::filesystem;
using TimePoint = std::chrono::system_clock::time_point;

std::string document_kind_name(DocumentKind kind) {
    switch (kind) {
        case DocumentKind::Ticket: return "Ticket";
        case DocumentKind::Precuenta: return "Precuenta";
        case DocumentKind::Comanda: return "Comanda";
        case DocumentKind::CierreCaja: return "Reporte de cierre";
        case DocumentKind::ReporteVentas: return "Reporte de ventas";
        case DocumentKind::ReporteExcel: return "Reporte Excel";
        case DocumentKind::LibroVentas: return "Libro de ventas";
    }
    // Reached only by a value outside the enumeration; the switch has no default, so compilers can
    // warn when a new kind lacks a name.
    return "Documento";
}

// State the jobs share with the service; it outlives the service while jobs run.
struct PrintService::Shared {
    // Guards `running` and `on_finished`, which callers and job threads both touch.
    std::mutex mutex;
    std::condition_variable idle;
    // Jobs counted by `start` and not yet finished; `idle` is notified when it drops to zero.
    int running = 0;
    DocumentCallback on_finished;
};

// What `start` needs for one request. A file job fills `target` and `write`; a printer job leaves
// both empty and sets `send`, which is tested first. `ok_message` serves both, and `error_prefix`
// goes to the log only, not into the result's error.
struct PrintService::Job {
    DocumentKind kind;
    std::function<fs::path()> target;               // the final path; creates its folder
    std::function<void(const fs::path&)> write;     // writes the document to the given file
    std::function<std::string(const fs::path&)> ok_message;
    std::string error_prefix;
    // A job that sends instead of writing a file: it answers the place it reached, or throws.
    std::function<fs::path()> send = {};
};

namespace {
// A name beside the target that no other job of this process uses.
fs::path temporary_beside(const fs::path& target) {
    // The counter keeps jobs of this process apart and the process id keeps other processes apart:
    // "a.pdf" in process 812 as job 3 becomes ".a.pdf.812-3.part". Staying in the target's folder
    // keeps the later rename within one directory.
    static std::atomic<unsigned long> counter{0};
    return target.parent_path() / ("." + target.filename().string() + "." + std::to_string(::getpid()) + "-" +
                                   std::to_string(++counter) + ".part");
}
}  // namespace

PrintService::PrintService(const Logger& parent, DocumentCallback on_finished)
    : logger_(parent.child("PrintService")), shared_(std::make_shared<Shared>()) {
    // No lock is needed yet, as no job can exist before the constructor ends.
    shared_->on_finished = std::move(on_finished);
}

void PrintService::set_on_finished(DocumentCallback on_finished) {
    std::lock_guard lock(shared_->mutex);
    shared_->on_finished = std::move(on_finished);
}

bool PrintService::has_observer() const {
    std::lock_guard lock(shared_->mutex);
    return static_cast<bool>(shared_->on_finished);
}

// Must not be called from the callback: that job still counts as running until its callback
// returns, so the wait would never end.
void PrintService::wait_idle() const {
    std::unique_lock lock(shared_->mutex);
    shared_->idle.wait(lock, [&] { return shared_->running == 0; });
}

// Counts the job, starts its thread and returns the future. Failures inside the job end up in the
// result; only a failure to start the thread is thrown to the caller.
DocumentJob PrintService::start(Job job) {
    auto promise = std::make_shared<std::promise<DocumentResult>>();
    DocumentJob future = promise->get_future().share();
    {
        std::lock_guard lock(shared_->mutex);
        // Counted before the thread exists, so a `wait_idle` right after this call already waits
        // for the job.
        ++shared_->running;
    }
    // Captures copies and shared pointers, never `this`, because the service may be gone before
    // the thread ends.
    auto run = [job = std::move(job), promise, shared = shared_, logger = logger_]() {
        DocumentResult result;
        result.kind = job.kind;
        // Stays empty for `send` jobs and when `target` throws, which tells the cleanup below that
        // there is nothing to remove.
        fs::path tmp;
        try {
            if (job.send) {
                result.path = job.send();
                result.ok = true;
                logger.info(job.ok_message(result.path));
            } else {
            fs::path target = job.target();
            tmp = temporary_beside(target);
            // The document is complete before it gets its final name, so a reader of the target
            // never meets a half-written one. On POSIX the rename replaces an existing file.
            job.write(tmp);
            fs::rename(tmp, target);
            result.ok = true;
            result.path = target;
            logger.info(job.ok_message(target));
            }
        } catch (const std::exception& e) {
            result.error = e.what();
        } catch (...) {
            result.error = "error desconocido";
        }
        if (!result.ok) {
            // The error_code overload keeps a failed removal from throwing; an exception leaving a
            // detached thread would terminate the program.
            std::error_code ec;
            if (!tmp.empty()) fs::remove(tmp, ec);
            logger.error(job.error_prefix + result.error);
        }
        // The callback is copied under the lock and called outside it, so it may itself call
        // `set_on_finished` or `has_observer` without deadlock. Reading it this late is what lets
        // a replacement reach jobs already running.
        DocumentCallback callback;
        {
            std::lock_guard lock(shared->mutex);
            callback = shared->on_finished;
        }
        if (callback) {
            // An exception from the callback is logged and dropped; the result stays as it was,
            // and the future is still fulfilled.
            try {
                callback(result);
            } catch (const std::exception& e) {
                logger.warning(std::string("El aviso del documento falló: ") + e.what());
            } catch (...) {
                logger.warning("El aviso del documento falló");
            }
        }
        // The future becomes ready just before the count drops, so a caller that waited on it may
        // still find the job counted as running.
        promise->set_value(result);
        std::lock_guard lock(shared->mutex);
        if (--shared->running == 0) shared->idle.notify_all();
    };
    // With no thread to lower the count, it is taken back here; otherwise `wait_idle` would block
    // forever.
    try {
        std::thread(std::move(run)).detach();
    } catch (...) {
        std::lock_guard lock(shared_->mutex);
        if (--shared_->running == 0) shared_->idle.notify_all();
        throw;
    }
    return future;
}

DocumentJob PrintService::generate_ticket(const std::string& venta_codigo, std::vector<DocumentLine> items,
                                          double total, const std::string& usuario_nombre, double tasa,
                                          std::optional<BusinessConfig> config,
                                          std::optional<std::string> fecha_vencimiento) {
    // Positional initialisation: the order of the values has to follow the order of TicketData's
    // fields.
    return generate_ticket(TicketData{venta_codigo, std::move(items), total, usuario_nombre, tasa, std::move(config),
                                      std::move(fecha_vencimiento)});
}

DocumentJob PrintService::generate_ticket(TicketData data) {
    // Time and root are fixed when the request is made, so the file name and the printed time
    // agree even if the thread starts later.
    const TimePoint now = clock().now();
    const fs::path root = document_root();
    // std::function may copy its closure; the shared pointer makes such a copy cheap and lets both
    // closures read the same data.
    auto d = std::make_shared<const TicketData>(std::move(data));
    return start(Job{DocumentKind::Ticket, [root, d, now] { return ticket_file(root, *d, now); },
                     [d, now](const fs::path& out) { write_ticket_pdf(*d, now, out); },
                     [](const fs::path& p) { return "Ticket PDF generado: " + p.string(); }, "Error PDF: "});
}

DocumentJob PrintService::print_receipt(TicketData data, printing::ReceiptPrinterSettings printer, bool open_drawer) {
    const TimePoint now = clock().now();
    auto d = std::make_shared<const TicketData>(std::move(data));
    auto p = std::make_shared<const printing::ReceiptPrinterSettings>(std::move(printer));
    // The empty `target` and `write` are never called, since `send` is set before the job starts.
    Job job{DocumentKind::Ticket, {}, {}, [](const fs::path& where) { return "Ticket impreso en " + where.string(); },
            "Error de impresora: "};
    job.send = [d, p, open_drawer, now]() -> fs::path {
        Result r = printing::print_receipt(*p, *d, open_drawer, now);
        // Thrown so that `start` handles it like any other failure; the text becomes the result's
        // error. The added sentence tells the operator that the sale itself stands, which does not
        // apply to a copy.
        if (!r.ok) throw std::runtime_error(r.message + (d->copia ? "" : " La venta quedó registrada."));
        return fs::path(p->uri);
    };
    return start(std::move(job));
}

// Follows the same path as `print_receipt`, always with the kind Precuenta, whatever
// `data.es_comanda` holds.
DocumentJob PrintService::print_pre_bill(PrecuentaData data, printing::ReceiptPrinterSettings printer) {
    const TimePoint now = clock().now();
    auto d = std::make_shared<const PrecuentaData>(std::move(data));
    auto p = std::make_shared<const printing::ReceiptPrinterSettings>(std::move(printer));
    Job job{DocumentKind::Precuenta, {}, {}, [](const fs::path& where) { return "Precuenta impresa en " + where.string(); },
            "Error de impresora: "};
    job.send = [d, p, now]() -> fs::path {
        Result r = printing::print_pre_bill(*p, *d, now);
        if (!r.ok) throw std::runtime_error(r.message);
        return fs::path(p->uri);
    };
    return start(std::move(job));
}

// Takes a KitchenTicket rather than PrecuentaData, yet reports the same kind, Comanda, as the PDF
// made by `generate_precuenta`.
DocumentJob PrintService::print_kitchen_ticket(printing::KitchenTicket ticket, printing::ReceiptPrinterSettings printer) {
    const TimePoint now = clock().now();
    auto t = std::make_shared<const printing::KitchenTicket>(std::move(ticket));
    auto p = std::make_shared<const printing::ReceiptPrinterSettings>(std::move(printer));
    Job job{DocumentKind::Comanda, {}, {}, [](const fs::path& where) { return "Comanda impresa en " + where.string(); },
            "Error de impresora: "};
    job.send = [t, p, now]() -> fs::path {
        Result r = printing::print_kitchen_ticket(*p, *t, now);
        if (!r.ok) throw std::runtime_error(r.message);
        return fs::path(p->uri);
    };
    return start(std::move(job));
}

DocumentJob PrintService::generate_precuenta(const std::string& mesa_nombre, std::vector<DocumentLine> items,
                                             double total, bool es_comanda, std::optional<BusinessConfig> config) {
    const TimePoint now = clock().now();
    const fs::path root = document_root();
    // Only the business name is kept from `config`; without one it is empty, and the bill is then
    // headed "PRECUENTA".
    auto d = std::make_shared<const PrecuentaData>(PrecuentaData{mesa_nombre, std::move(items), total, es_comanda,
                                                                 config ? config->empresa_nombre : std::string()});
    const std::string prefix = es_comanda ? "Comanda" : "Precuenta";
    return start(Job{es_comanda ? DocumentKind::Comanda : DocumentKind::Precuenta,
                     [root, d, now] { return precuenta_file(root, *d, now); },
                     [d, now](const fs::path& out) { write_precuenta_pdf(*d, now, out); },
                     [prefix](const fs::path& p) { return prefix + " generada: " + p.string(); },
                     "Error Impresión Restaurante: "});
}

DocumentJob PrintService::generate_cashier_closure_report(ClosureData data, std::optional<BusinessConfig> config) {
    const TimePoint now = clock().now();
    const fs::path root = document_root();
    auto d = std::make_shared<const ClosureData>(std::move(data));
    // The optional itself is shared, so `*c` still passes "no configuration" on to the writer.
    auto c = std::make_shared<const std::optional<BusinessConfig>>(std::move(config));
    return start(Job{DocumentKind::CierreCaja, [root, d, now] { return closure_report_file(root, *d, now); },
                     [d, c, now](const fs::path& out) { write_closure_report_pdf(*d, *c, now, out); },
                     [](const fs::path& p) { return "Reporte de cierre generado: " + p.string(); },
                     "Error Reporte Cierre: "});
}

DocumentJob PrintService::generate_sales_report(std::vector<ReportRow> rows, std::optional<BusinessConfig> config,
                                                std::vector<DailyTaxTotals> iva) {
    const TimePoint now = clock().now();
    const fs::path root = document_root();
    auto r = std::make_shared<const std::vector<ReportRow>>(std::move(rows));
    auto c = std::make_shared<const std::optional<BusinessConfig>>(std::move(config));
    // `iva` is moved into the closure that writes the report, its only user.
    return start(Job{DocumentKind::ReporteVentas, [root, now] { return sales_report_file(root, now); },
                     [r, c, now, i = std::make_shared<const std::vector<DailyTaxTotals>>(std::move(iva))](
                         const fs::path& out) { write_sales_report_pdf(*r, *c, now, out, *i); },
                     [](const fs::path& p) { return "Reporte exportado: " + p.string(); },
                     "Error exportando reporte: "});
}

DocumentJob PrintService::export_sales_to_excel(std::vector<SaleRecord> sales, std::vector<DailyTaxTotals> iva,
                                                std::optional<fs::path> target) {
    const TimePoint now = clock().now();
    const fs::path root = document_root();
    auto s = std::make_shared<const std::vector<SaleRecord>>(std::move(sales));
    // A chosen target is used as it stands: the temporary file is made in its folder, which
    // nothing here creates, and a file already there is replaced on success. The default path is
    // built only when no target was given.
    return start(Job{DocumentKind::ReporteExcel, [root, now, target] { return target ? *target : sales_xlsx_file(root, now); },
                     [s, i = std::make_shared<const std::vector<DailyTaxTotals>>(std::move(iva))](
                         const fs::path& out) { write_sales_xlsx(*s, out, *i); },
                     [](const fs::path& p) { return "Reporte Excel exportado: " + p.string(); },
                     "Error exportando Excel: "});
}

DocumentJob PrintService::generate_sales_book(SalesBook book, std::optional<BusinessConfig> config, bool xlsx) {
    const TimePoint now = clock().now();
    const fs::path root = document_root();
    auto b = std::make_shared<const SalesBook>(std::move(book));
    auto c = std::make_shared<const std::optional<BusinessConfig>>(std::move(config));
    // `xlsx` picks the extension here and the writer below; the two must stay in step, or the
    // content would not match the file's name. `now` goes to the PDF writer alone.
    return start(Job{DocumentKind::LibroVentas, [root, b, xlsx] { return sales_book_file(root, *b, xlsx ? "xlsx" : "pdf"); },
                     [b, c, now, xlsx](const fs::path& out) {
                         if (xlsx) write_sales_book_xlsx(*b, *c, out);
                         else write_sales_book_pdf(*b, *c, now, out);
                     },
                     [](const fs::path& p) { return "Libro de ventas generado: " + p.string(); },
                     "Error generando el libro de ventas: "});
}

}  // namespace vendara
