#pragma once
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "documents/document_data.h"
#include "printing/receipt_printer.h"
#include "printing/table_tickets.h"
#include "records/tax.h"
#include "util/log.h"

namespace vendara {

enum class DocumentKind { Ticket, Precuenta, Comanda, CierreCaja, ReporteVentas, ReporteExcel, LibroVentas };

// How a document job ended: the file written, or why there is none.
struct DocumentResult {
    DocumentKind kind = DocumentKind::Ticket;
    bool ok = false;
    std::filesystem::path path;  // the document, when ok
    std::string error;           // the failure's text, when not ok
};

// The document's name for the operator: "Ticket", "Precuenta", "Comanda", "Reporte de cierre",
// "Reporte de ventas", "Reporte Excel".
std::string document_kind_name(DocumentKind kind);

// Called on the writer thread when a job ends; a GUI posts it to its own thread.
using DocumentCallback = std::function<void(const DocumentResult&)>;
// Ready when the job has ended (after the callback ran). Dropping it does not wait.
using DocumentJob = std::shared_future<DocumentResult>;

// Writes the program's documents (sale ticket, pre-bill, kitchen ticket, cash-closure
// report, sales report and spreadsheet) under document_root(). Each call copies its inputs,
// starts a detached thread of its own and returns at once; the thread writes the file under
// a temporary name, renames it into place, logs the outcome and tells the callback. A failed
// job leaves no file behind. The jobs touch neither the service nor any view, so the service
// may be destroyed while they run.
//
// Starting a job throws std::system_error only when no thread can be created.
class PrintService {
public:
    // Logs under parent.child("PrintService"): "ROV_Ivo.PrintService".
    explicit PrintService(const Logger& parent = Logger(), DocumentCallback on_finished = {});

    // Replaces the callback; jobs already running report to the new one.
    void set_on_finished(DocumentCallback on_finished);
    // Whether a callback hears every outcome (the program's service tells the operator of each
    // failure through it, so a view need not repeat it).
    bool has_observer() const;

    DocumentJob generate_ticket(const std::string& venta_codigo, std::vector<DocumentLine> items, double total,
                                const std::string& usuario_nombre, double tasa = 1.0,
                                std::optional<BusinessConfig> config = std::nullopt,
                                std::optional<std::string> fecha_vencimiento = std::nullopt);
    DocumentJob generate_ticket(TicketData data);

    // The sale's receipt on the till's ESC/POS printer (no file): the drawer opens first when
    // `open_drawer`. A failure's text names the printer and, for a sale (not a reprint), says the
    // sale stands. The result's path is the printer's address.
    DocumentJob print_receipt(TicketData data, printing::ReceiptPrinterSettings printer, bool open_drawer);
    // The pre-bill and the kitchen ticket on a thermal printer (no file); the result's path is the
    // printer's address. A failure's text names the printer.
    DocumentJob print_pre_bill(PrecuentaData data, printing::ReceiptPrinterSettings printer);
    DocumentJob print_kitchen_ticket(printing::KitchenTicket ticket, printing::ReceiptPrinterSettings printer);

    // The pre-bill is headed by the business's name (`config`; none: "PRECUENTA").
    DocumentJob generate_precuenta(const std::string& mesa_nombre, std::vector<DocumentLine> items, double total,
                                   bool es_comanda = false, std::optional<BusinessConfig> config = std::nullopt);

    DocumentJob generate_cashier_closure_report(ClosureData data, std::optional<BusinessConfig> config = std::nullopt);

    DocumentJob generate_sales_report(std::vector<ReportRow> rows, std::optional<BusinessConfig> config = std::nullopt,
                                      std::vector<DailyTaxTotals> iva = {});
    // Into `target` when one is given (the file the user chose), else under Reportes_Excel.
    DocumentJob export_sales_to_excel(std::vector<SaleRecord> sales, std::vector<DailyTaxTotals> iva = {},
                                      std::optional<std::filesystem::path> target = std::nullopt);
    // The month's "Libro de Ventas": a spreadsheet (`xlsx`) or a PDF.
    DocumentJob generate_sales_book(SalesBook book, std::optional<BusinessConfig> config, bool xlsx);

    // Blocks until every job this service started has ended.
    void wait_idle() const;

    const Logger& logger() const { return logger_; }

private:
    struct Shared;
    struct Job;
    DocumentJob start(Job job);

    Logger logger_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace vendara
