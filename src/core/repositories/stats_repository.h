#pragma once
#include <optional>

#include "repositories/base_repository.h"

namespace vendara {

// Summary figures of sales and receivables for the dashboard. Every read logs its failure and
// answers with zeros or an empty list, so the dashboard still builds.
class StatsRepository : public BaseRepository {
public:
    using BaseRepository::BaseRepository;

    // One row with `total_usd`, `total_bs` (total_usd × rate), `ventas_count`, `stock_alerta`
    // (products with stock below 5), `cxc_hoy` (pending receivables due today) and
    // `abonos_hoy_usd` (payments on account made today); money rounded to 2 decimals.
    // With `cajero`, the sales figures of that cashier's sales only (a seller who may not see
    // the others'); stock alerts, receivables and payments stay the shop's.
    Row get_daily_stats(double tasa, std::optional<int64_t> cajero = std::nullopt);
    // The 7 most recent days that have sales, oldest first: (`dia` "dd/mm", `total`).
    Rows get_sales_last_7_days(std::optional<int64_t> cajero = std::nullopt);
    // How the sales of the days of the seven-day series (the 7 most recent days that have
    // sales) were paid, read over an indexed range of dates rather than the whole history:
    // (`metodo`, `cantidad`, `monto`): each tender method with the number of sales it paid and
    // the dollars it settled (the change given back taken from the cash), "Crédito" with the
    // credit sales and their total, a sale kept without tenders under its type; the largest
    // amount first.
    Rows get_payment_methods_dist(std::optional<int64_t> cajero = std::nullopt);
    // The maintenance that runs when the program closes, never at start: on SQLite `PRAGMA
    // optimize`, and VACUUM only when free pages pass VACUUM_FREE_RATIO of the file; on MySQL
    // nothing (the server keeps its own statistics). Logs what ran; false (logged) on failure.
    bool optimize_database() override;
    // What runs when the program closes: `PRAGMA optimize` and the write-ahead log folded into
    // the file, never VACUUM (on a large file it held the exit for seconds; an administrator
    // compacts with vacuum_database). Nothing on MySQL. False (logged) on failure.
    bool close_maintenance();
    // What an administrator asks for: SQLite VACUUM (the file rewritten without its free pages);
    // MySQL OPTIMIZE TABLE of the busiest tables. Takes time in proportion to the data.
    Result vacuum_database();
    // SQLite: free pages / all pages of the file (0 on MySQL).
    double free_page_ratio();

    static constexpr double VACUUM_FREE_RATIO = 0.20;
};

}  // namespace vendara
