#pragma once
#include <map>
#include <optional>
#include <string>

#include "documents/document_data.h"
#include "repositories/base_repository.h"
#include "records/sale.h"
#include "records/sale_receipt.h"

namespace vendara {

// A credit sale's due date when none was typed: today plus the client's credit days.
std::string credit_due_date(UniversalConnection& conn, const std::optional<int64_t>& cliente_id);
// The rounded quantity each product of a cart takes, in thousandths, with the name of its
// first line; the lines of one product are checked against its stock together.
std::map<int64_t, std::pair<long long, std::string>> quantities_by_product(const std::vector<SaleLine>& items);

// Sales: recording one whole in a transaction, listing, reading and voiding.
class SaleRepository : public BaseRepository {
public:
    using BaseRepository::BaseRepository;

    // One transaction: the sale row, its lines, the stock taken by conditional decrements (a
    // line the stock no longer covers refuses the whole sale with "Stock insuficiente para
    // {nombre}: Disponible {stock}"), the cash (register and session) or the receivable after
    // the credit check ("Límite de crédito excedido: {msg}"), and an attached restaurant order
    // marked "pagada". ok=true carries the sale code in `value`: `sale_code` (else the payload's
    // `codigo`, else built from the clock) or, when that code is already taken, the code with
    // "-2", "-3", ...; the message is "Venta {code} registrada".
    // A code handed over is the sale's handle: when it names a stored sale made from this same
    // payload (seller, kind, client, session, total, lines), that sale is the answer and nothing
    // is written again. When the connection drops at commit, the answer comes from a look on a
    // fresh connection: stored, the usual success; not stored, a failure; no look possible,
    // "No se pudo confirmar si la venta {code} se guardó: ...". Both failures carry the code in
    // `value`, for the retry of the same sale to pass as its handle.
    ResultOf<std::string> registrar_venta(const SaleData& sale, std::optional<std::string> sale_code = std::nullopt);

    // Rows by name: venta_codigo, fecha_completa, usuario_nombre, venta_total, total_bs,
    // venta_tipo, tasa_cambio; newest first; voided sales left out. Filtered by venta_fecha only when both dates are
    // given; at most `limit` rows when one is given; one cashier's only when `usuario_id` is
    // given. Throws DbError.
    Rows get_sales(std::optional<std::string> date_from = std::nullopt,
                   std::optional<std::string> date_to = std::nullopt, std::optional<int64_t> limit = std::nullopt,
                   std::optional<int64_t> usuario_id = std::nullopt);
    // get_sales with "metodo" added to each row, as get_sales_window has it: what the sales
    // report and the spreadsheet print. Throws DbError.
    Rows get_sales_with_methods(std::optional<std::string> date_from = std::nullopt,
                                std::optional<std::string> date_to = std::nullopt,
                                std::optional<int64_t> limit = std::nullopt,
                                std::optional<int64_t> usuario_id = std::nullopt);
    // A window of the history, newest first by sale id: the sales at positions [offset,
    // offset + limit) of `total` (the caller's count_sales()). Each row has venta_id and the
    // get_sales columns, voided sales included, with venta_estado and venta_anulacion_motivo, and
    // "metodo": the tender methods joined ("Efectivo Divisa + Pago Móvil"), "Crédito", or
    // venta_tipo for a sale kept without tenders. The window is found from whichever end of the
    // key is nearer, so the last page of a long history costs what the first does. Throws DbError.
    Rows get_sales_window(int64_t offset, int64_t limit, int64_t total);
    // Number of recorded sales, voided ones included (the history shows them). Throws DbError.
    int64_t count_sales();
    // Count and both totals of every sale not voided, or of those whose venta_fecha lies between the two
    // dates (inclusive, as text) when both are given; one cashier's only when `usuario_id` is
    // given. Throws DbError.
    SalesSummary get_sales_summary(std::optional<std::string> date_from = std::nullopt,
                                   std::optional<std::string> date_to = std::nullopt,
                                   std::optional<int64_t> usuario_id = std::nullopt);
    // venta_id, venta_codigo, venta_fecha, usuario_nombre, venta_total, tasa_cambio,
    // venta_total_bs, venta_tipo, cliente_nombre, cliente_telefono, fecha_vencimiento,
    // venta_estado, venta_anulacion_motivo, venta_anulacion_fecha and anulacion_usuario_nombre
    // (who voided it; empty while completed). Throws DbError.
    std::optional<Row> get_sale_by_code(const std::string& code);
    // venta_detalle_descripcion, venta_detalle_cantidad, venta_detalle_precio_venta, unidad.
    // Throws DbError.
    Rows get_sale_items(int64_t venta_id);
    // The sale's tenders in the order they were stored (the change given back last, negative):
    // method, currency, amount in that currency, reference, change flag and IGTF. Empty for a
    // credit sale or an unknown code. Throws DbError.
    std::vector<TicketTender> get_sale_tenders(const std::string& venta_codigo);
    // Voids a sale without erasing it: the sale stays, with its lines and tenders, marked
    // 'anulada' with the reason, the local time and the voiding user. Takes back out of the
    // register and a drawer exactly the cash the sale put in (its cash tenders; for a credit
    // sale, the cash paid on account), returns the stock, settles the receivable of a credit
    // sale (balance 0, "Anulada") and closes its liquor deposits (dispatches kept):
    // "Venta {codigo} anulada. Saldo reintegrado: {cash:.2f}", and when something was paid by
    // other methods, what and how much, to be given back that way.
    // The cash leaves the drawer it went into while that session is open; cash that went into a
    // session already closed leaves the voiding user's open session instead, booked there as a
    // refund (venta_anulacion_sesion_id), so a closed session's figures never change. Without
    // such an open session that void is refused: VOID_NEEDS_OPEN_SESSION.
    // Refused as well: "No se encontró la venta", an empty reason, a sale already voided
    // ("La venta {codigo} ya está anulada.").
    Result anular_venta(int64_t venta_id, const std::string& motivo, int64_t usuario_id);

    // The void of a sale from a closed session when the voiding user has no open session.
    static constexpr const char* VOID_NEEDS_OPEN_SESSION =
        "Abra la caja antes de anular una venta de una sesión cerrada.";
    static constexpr const char* VOID_NEEDS_REASON = "Indique el motivo de la anulación.";
    // The stored sale whole: its row, client and cashier, lines and tenders. None for an
    // unknown code. Throws DbError.
    std::optional<SaleReceipt> get_sale_receipt(const std::string& code);
    // For each of the codes that has tenders, the methods it was paid with joined as the
    // history shows them ("Efectivo Divisa + Pago Móvil"); grouped reads, never one per sale.
    // Throws DbError.
    std::map<std::string, std::string> get_tender_methods(const std::vector<std::string>& codes);

    // "V-" and the local date and time as YYYYmmddHHMMSS, then "-" and this terminal's mark when
    // it has one: two terminals (or two cluster nodes) selling in the same second never reach
    // for the same code, so neither has to wait for, or lose to, the other's row.
    std::string make_sale_code() const;
    void set_terminal_tag(std::string tag) { terminal_tag_ = std::move(tag); }
    // The code of a sale whose commit was lost and that runs again on this thread (see
    // registrar_venta); taken by the run that follows.
    static std::optional<std::string>& code_to_run_again();

private:
    std::string terminal_tag_;
};

}  // namespace vendara
