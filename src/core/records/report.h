#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vendara {

// What the sales history shows: a date range, a text matched against the sale code, the
// client and the cashier, and filters by tender method, sale type and state.
struct HistoryFilter {
    std::optional<std::string> date_from;  // "YYYY-MM-DD", inclusive; none: from the first sale
    std::optional<std::string> date_to;    // "YYYY-MM-DD", inclusive; none: up to the last sale
    std::string search;                    // part of the code, the client's name or document, the cashier's name
    std::string metodo;                    // a tender method's name ("Crédito": credit sales); empty: any
    std::string tipo;                      // "Contado" or "Crédito"; empty: both
    bool include_voided = true;            // voided sales listed (never totalled)
    std::optional<int64_t> usuario_id;     // only this cashier's sales
};

// Where a page of the history starts. Sales are listed newest first by id; `upto_id` is the
// newest id when the list was opened, so sales recorded afterwards never push rows from one
// page to the next. A page continues from a neighbour's key (`before_id`: the ids below it,
// newest first; `after_id`: the ids above it, read oldest first and handed back newest first),
// from the oldest end (`from_oldest`), or, for a jump into the middle, skips `offset` rows
// from whichever end the caller found nearer.
struct HistoryCursor {
    int64_t upto_id = 0;
    std::optional<int64_t> before_id;
    std::optional<int64_t> after_id;
    bool from_oldest = false;
    int64_t offset = 0;
    // A page read from its own key: ids from `from_id` on in the list's order (the key of a row
    // comes from a neighbour page or from HistoryBlocks),
    // stopping before `stop_id` (the next page's key) when there is one. With `oldest_first`
    // the list runs upwards from the oldest sale and the page comes back oldest first.
    std::optional<int64_t> from_id;
    std::optional<int64_t> stop_id;
    bool oldest_first = false;
};

// How many sales a list holds in each block of `block_ids` consecutive ids, in the list's
// order: the exact count of the list, and a map from a row to the block that holds it, so the
// key of any row is found by walking one block at most.
struct HistoryBlock {
    int64_t number = 0;  // ids number*block_ids .. number*block_ids + block_ids - 1
    int64_t count = 0;
};
struct HistoryBlocks {
    int64_t upto_id = 0;
    bool oldest_first = false;
    int64_t block_ids = 1024;
    std::vector<HistoryBlock> blocks;
    int64_t shown = 0;
};

// The figures of the sales a filter shows: all of them counted in `shown`, voided ones apart;
// the totals leave voided sales out.
struct HistoryTotals {
    int64_t shown = 0;
    int64_t counted = 0;  // not voided
    int64_t voided = 0;
    double total_usd = 0;  // rounded to cents
    double total_bs = 0;
    int64_t newest_id = 0;  // the upto_id the figures were read under
};

// How a sales report groups its lines.
enum class ReportGrouping { Product, Category, Cashier, Method, Hour };

// One group of a sales report. For the method grouping there is no cost (a sale paid two
// ways cannot split its cost honestly): has_cost is false and the cost columns stay empty.
struct ReportLine {
    std::string key;    // product id, category id, user id, method name, hour "HH"
    std::string label;  // what the report prints
    int64_t sales = 0;  // distinct sales
    double quantity = 0;  // units sold (tenders for the method grouping)
    double revenue_usd = 0;
    double revenue_bs = 0;  // each line at its sale's own rate
    bool has_cost = true;
    double cost = 0;    // quantity × the purchase price stored on each line
    double margin = 0;  // revenue − cost
    double margin_pct = 0;  // margin / revenue × 100; 0 without revenue
};

struct SalesReport {
    ReportGrouping grouping = ReportGrouping::Product;
    std::string date_from, date_to;
    std::vector<ReportLine> lines;  // largest revenue first (hours in order of the clock)
    ReportLine total;               // the sum of the lines, label "TOTAL"
};

// "Cierre del día": one date's figures at a glance.
struct DayClosingMethod {
    std::string metodo;
    std::string moneda;  // "USD" or "VES"
    bool efectivo = false;
    int64_t pagos = 0;
    double monto = 0;      // in its currency
    double monto_usd = 0;  // in dollars at each tender's rate
};
struct DayClosing {
    std::string fecha;
    int64_t ventas = 0;
    double total_usd = 0, total_bs = 0;
    int64_t ventas_contado = 0, ventas_credito = 0;
    double total_contado = 0, total_credito = 0;
    int64_t anuladas = 0;
    double total_anulado = 0;
    std::vector<DayClosingMethod> metodos;  // sales' tenders by method, change netted
    int64_t abonos = 0;                     // payments on account received that day
    double total_abonos = 0;
    std::vector<DayClosingMethod> abonos_por_metodo;
    double efectivo_usd = 0;  // cash in dollars that day: cash tenders net of change, plus cash payments
    double efectivo_bs = 0;   // cash in bolívares, likewise
    double costo = 0, margen = 0;
};

// Open balances by how long they are overdue, on a given day.
struct AgeingRow {
    int64_t cliente_id = 0;
    std::string cliente_nombre;
    std::string documento;
    int64_t cuentas = 0;
    double corriente = 0;  // not yet due
    double d1_30 = 0, d31_60 = 0, d61_90 = 0, mas_90 = 0;
    double total = 0;
};
struct ReceivablesAgeing {
    std::string fecha;  // the day the ages are counted on
    std::vector<AgeingRow> clientes;  // largest balance first
    AgeingRow total;
};

// A client's statement for a period: the balance brought forward, each credit sale and payment
// in date order with the running balance, and the balance at the end.
struct StatementEntry {
    std::string fecha;     // "YYYY-MM-DD HH:MM:SS" (a sale's date and time, a payment's stamp)
    std::string concepto;  // "Venta V-..." or "Abono a V-..." with its method
    std::string documento;  // the sale code
    double cargo = 0;
    double abono = 0;
    double saldo = 0;
};
struct ClientStatement {
    int64_t cliente_id = 0;
    std::string cliente_nombre, documento, telefono;
    std::string date_from, date_to;
    double saldo_inicial = 0;
    std::vector<StatementEntry> movimientos;
    double total_cargos = 0, total_abonos = 0;
    double saldo_final = 0;
};

}  // namespace vendara
