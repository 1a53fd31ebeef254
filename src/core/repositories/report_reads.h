#pragma once
#include <optional>
#include <string>

#include "db/connection.h"
#include "records/report.h"

// Reads behind the sales history, the sales reports, the day's closing summary and the ageing of
// receivables. Each takes a connection of the facade's stores and only reads. Throw DbError.
namespace vendara::report_reads {

// The newest sale id now (0 without sales): the upper key a history list is opened under.
int64_t newest_sale_id(UniversalConnection& conn);
// One page of the history as the filter shows it, newest first, from the cursor (see
// HistoryCursor). Rows by name: venta_id, venta_codigo, fecha_completa, usuario_nombre,
// cliente_nombre, venta_total, total_bs, venta_tipo, tasa_cambio, venta_estado,
// venta_anulacion_motivo.
Rows history_page(UniversalConnection& conn, const HistoryFilter& filter, const HistoryCursor& cursor, int64_t limit);
// The sales the filter shows under `upto_id`, counted by blocks of ids.
HistoryBlocks history_blocks(UniversalConnection& conn, const HistoryFilter& filter, int64_t upto_id, bool oldest_first,
                             int64_t block_ids = 1024);
// The id of the sale at `row` (0: the first in the list's order) of the list `blocks` counted;
// none past its end.
std::optional<int64_t> history_key_at(UniversalConnection& conn, const HistoryFilter& filter, const HistoryBlocks& blocks,
                                      int64_t row);
// How many sales the filter shows with ids up to `upto_id` (voided ones included when shown).
int64_t history_count(UniversalConnection& conn, const HistoryFilter& filter, int64_t upto_id);
// Count and totals of the sales the filter shows with ids up to `upto_id`.
HistoryTotals history_totals(UniversalConnection& conn, const HistoryFilter& filter, int64_t upto_id);

// A sales report over venta_fecha from..to (inclusive), voided sales left out; only one
// cashier's sales when `usuario_id` is given.
SalesReport sales_report(UniversalConnection& conn, ReportGrouping grouping, const std::string& date_from,
                         const std::string& date_to, std::optional<int64_t> usuario_id = std::nullopt);

// "Cierre del día" for one date.
DayClosing day_closing(UniversalConnection& conn, const std::string& fecha,
                       std::optional<int64_t> usuario_id = std::nullopt);

// The open receivables aged on `today` ("YYYY-MM-DD") by days past their due date.
ReceivablesAgeing receivables_ageing(UniversalConnection& conn, const std::string& today);
// One client's statement between two dates (inclusive). None for an unknown client.
std::optional<ClientStatement> client_statement(UniversalConnection& conn, int64_t cliente_id,
                                                const std::string& date_from, const std::string& date_to);

// "%text%" for LIKE ... ESCAPE '!', with the wildcards of the text taken literally.
std::string like_pattern(const std::string& text);

}  // namespace vendara::report_reads
