#pragma once
#include <optional>
#include <string>
#include <vector>

#include "db/connection.h"
#include "records/report.h"

// The grouped figures behind the sales reports. A year holds about 1.5M sale lines: adding them
// up again on every report took seconds. Each past day's figures are therefore kept once per
// grouping and cashier (`informe_dia`) beside the day's fingerprint (`informe_dia_huella`: how
// many sales count that day, the sum and the largest of their ids, and for categories which
// product sits in which category). A report reads the kept figures of every past day whose
// fingerprint still matches, adds up again only the days that changed (a void, a sale stored
// late, a product moved to another category) and always reads today live. Nothing is kept at
// sale time: only this read writes the two tables. Products are always summed from the lines:
// with thousands of products a day holds about one line of each, so keeping it saves nothing.
namespace vendara::report_reads {

// One group of a report before rounding: labels of categories and cashiers are the current ones.
struct GroupFigures {
    std::string key;
    std::string label;
    int64_t sales = 0;
    double quantity = 0;
    double revenue_usd = 0;
    double revenue_bs = 0;
    double cost = 0;
};

struct GroupedSales {
    // The report's groups, in no order; for the method grouping the methods, then "Crédito".
    std::vector<GroupFigures> groups;
    int64_t sales = 0;  // the counted sales of the period, each once
};

// The groups of the counted sales with venta_fecha in from..to (inclusive), of one cashier when
// `usuario_id` is given. `today` ("YYYY-MM-DD") is the first day never kept.
GroupedSales grouped_sales(UniversalConnection& conn, ReportGrouping grouping, const std::string& date_from,
                           const std::string& date_to, std::optional<int64_t> usuario_id, const std::string& today);

}  // namespace vendara::report_reads
