// The facade's history, report and receivables reads: each takes a connection from the sale
// store's source, so it follows the stores when they move to another engine.
#include "database_manager.h"
#include "repositories/report_reads.h"
#include "util/clock.h"

namespace vendara {

// Reads the sales history, its counts and totals, the sales reports and the receivables, without
// changing anything. The queries themselves are in report_reads; the methods here pick the
// connection and the user whose sales may be read. The history reads pass the asked filter through
// readable(), while the report and the day closing swap the user id directly. A caller that pages
// the history hands the same filter and upper id to the count, the blocks and the totals, so that
// they describe the same set of sales.
int64_t DatabaseManager::newest_sale_id() {
    auto conn = sales->get_connection();
    return report_reads::newest_sale_id(conn);
}

namespace {
// The filter as the acting user may read it: a cashier without reportes.ver_todos sees their own.
HistoryFilter readable(HistoryFilter filter, std::optional<int64_t> own) {
    // The user's own id replaces whatever was asked: a filter for user 7 read by user 3, who is
    // limited to their own sales, becomes a filter for user 3. With no limit the filter stays as
    // it came.
    if (own) filter.usuario_id = own;
    return filter;
}
}  // namespace

Rows DatabaseManager::get_sales_history(const HistoryFilter& asked, const HistoryCursor& cursor, int64_t limit) {
    const HistoryFilter filter = readable(asked, own_sales_only());
    Rows rows;
    {
        // The inner block ends this connection's life before the tender lookup below goes back to
        // the sale store, so the method does not hold one while asking for more.
        auto conn = sales->get_connection();
        rows = report_reads::history_page(conn, filter, cursor, limit);
    }
    // An empty page has no codes to look up, so it returns before the tender query.
    if (rows.empty()) return rows;
    std::vector<std::string> codes;
    codes.reserve(rows.size());
    for (const Row& r : rows) codes.push_back(r["venta_codigo"].as_text());
    const auto methods = sales->get_tender_methods(codes);
    for (Row& r : rows) {
        // A sale with no type counts as "Contado". A credit sale shows "Crédito" even if tenders
        // were found for it, and a cash sale without any shows its type.
        const std::string tipo = r["venta_tipo"].is_null() ? "Contado" : r["venta_tipo"].as_text();
        auto it = methods.find(r["venta_codigo"].as_text());
        r.set("metodo", Value(tipo == "Crédito" || it == methods.end() ? tipo : it->second));
    }
    return rows;
}

int64_t DatabaseManager::count_sales_history(const HistoryFilter& asked, int64_t upto_id) {
    const HistoryFilter filter = readable(asked, own_sales_only());
    auto conn = sales->get_connection();
    return report_reads::history_count(conn, filter, upto_id);
}

HistoryBlocks DatabaseManager::get_sales_history_blocks(const HistoryFilter& asked, int64_t upto_id, bool oldest_first) {
    const HistoryFilter filter = readable(asked, own_sales_only());
    auto conn = sales->get_connection();
    return report_reads::history_blocks(conn, filter, upto_id, oldest_first);
}

std::optional<int64_t> DatabaseManager::get_sales_history_key_at(const HistoryFilter& asked, const HistoryBlocks& blocks,
                                                                 int64_t row) {
    // The filter is narrowed just as it was for the blocks, so a row number is resolved against
    // the same sales the blocks counted.
    const HistoryFilter filter = readable(asked, own_sales_only());
    auto conn = sales->get_connection();
    return report_reads::history_key_at(conn, filter, blocks, row);
}

HistoryTotals DatabaseManager::get_sales_history_totals(const HistoryFilter& asked, int64_t upto_id) {
    const HistoryFilter filter = readable(asked, own_sales_only());
    auto conn = sales->get_connection();
    return report_reads::history_totals(conn, filter, upto_id);
}

SalesReport DatabaseManager::get_sales_report(ReportGrouping grouping, const std::string& date_from,
                                              const std::string& date_to, std::optional<int64_t> usuario_id) {
    // A limited user's id wins over the one the caller passed, including when the caller asked for
    // everybody.
    if (auto own = own_sales_only()) usuario_id = own;
    auto conn = sales->get_connection();
    return report_reads::sales_report(conn, grouping, date_from, date_to, usuario_id);
}

DayClosing DatabaseManager::get_day_closing(const std::string& fecha, std::optional<int64_t> usuario_id) {
    if (auto own = own_sales_only()) usuario_id = own;
    auto conn = sales->get_connection();
    return report_reads::day_closing(conn, fecha, usuario_id);
}

ReceivablesAgeing DatabaseManager::get_receivables_ageing(const std::string& today) {
    auto conn = sales->get_connection();
    // An empty date means ageing the debts as of today by this machine's clock.
    return report_reads::receivables_ageing(conn, today.empty() ? today_ymd() : today);
}

std::optional<ClientStatement> DatabaseManager::get_client_statement(int64_t cliente_id, const std::string& date_from,
                                                                     const std::string& date_to) {
    auto conn = sales->get_connection();
    return report_reads::client_statement(conn, cliente_id, date_from, date_to);
}

}  // namespace vendara
