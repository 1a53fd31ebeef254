#pragma once
#include <optional>
#include <string>
#include <vector>

#include "records/client.h"
#include "repositories/base_repository.h"
#include "util/cash_rule.h"
#include "util/clock.h"

namespace vendara {

// Clients, the credit decision, receivables that fall due and payments on account. A payment
// by a cash method (is_cash_method) goes into the register and the open session's drawer.

class ClientRepository : public BaseRepository {
public:
    using BaseRepository::BaseRepository;

    // Name or document containing `search` (LIKE, so % and _ act as wildcards), by id.
    // A failed read is logged and gives an empty list.
    std::vector<ClientListRow> get_clients(const std::string& search = "");
    // The client with that id; none when there is none. A failed read is logged and gives none.
    std::optional<Client> get_client(int64_t cliente_id);
    // An empty document is stored as null, so several clients may go without one.
    Result add_client(const std::string& nombre, const std::string& documento, const std::string& telefono,
                      double limite_credito = 0, int64_t dias_credito = 30, const std::string& estado = "Activo");
    Result update_client(int64_t cliente_id, const std::string& nombre, const std::string& documento,
                         const std::string& telefono, double limite_credito, int64_t dias_credito,
                         const std::string& estado);
    Result delete_client(int64_t cliente_id);

    // Pending receivables due on or before `fecha` ("YYYY-MM-DD"): cliente_nombre, cuenta_saldo,
    // cliente_telefono. A failed read is logged and gives an empty list.
    Rows get_vencimientos_hoy(const std::string& fecha);
    // The same rows for the pending accounts that fall due on `fecha` itself, through the index
    // on state and due date: bounded by one day's credit, however long the history (what is
    // already overdue is summed by get_overdue_total).
    Rows get_vencimientos_del_dia(const std::string& fecha);

    // The receivables view's reads. Each logs a failure and answers empty (or 0).
    // Clients with open debt: id, nombre, doc, deuda (sum of their pending balances above 0),
    // largest debt first.
    Rows get_client_debts();
    // Sum of the pending balances due before `fecha` (a receivable due that day is not overdue).
    double get_overdue_total(const std::string& fecha);
    // The client's pending receivables whose sale still exists, earliest due first: cuenta_id,
    // venta_codigo, venta_fecha, cuenta_fecha_vencimiento, cuenta_monto_total, cuenta_saldo.
    Rows get_open_receivables(int64_t cliente_id);
    // Every payment on any receivable of the client, newest first: pago_fecha, venta_codigo,
    // pago_monto, pago_metodo, tipo ("Abono"), pago_moneda, pago_monto_moneda (the amount in
    // that currency) and pago_referencia.
    Rows get_client_payments(int64_t cliente_id);
    // Ids of the clients with a pending balance above 0 due exactly on `fecha`.
    std::vector<int64_t> get_clients_due_on(const std::string& fecha);

    // ok = approved. Approved when the client exists, is not "Bloqueado", and its limit minus
    // its open balance covers the amount; the message says why when refused. Never throws.
    Result verificar_cupo_credito(int64_t cliente_id, double monto);
    // The same decision on a connection inside the caller's transaction (after lock_register_row).
    static Result credit_decision(UniversalConnection& conn, int64_t cliente_id, double monto);

    // One payment against one receivable; cash methods ("Efectivo" in the name) add it to the
    // register. Only the receivable, the amount and the method name are stored or used.
    // The method must be an active one (by id when given, else by name); a session, when given,
    // must be open and, with a user, that user's (session_refusal).
    Result registrar_abono(int64_t cuenta_id, double monto, std::optional<int64_t> usuario_id,
                           const std::string& metodo_pago, std::optional<int64_t> sesion_caja_id = std::nullopt,
                           std::optional<int64_t> metodo_pago_id = std::nullopt);
    // The same payment taken in the method's own currency: `monto` is dollars for a "USD" method
    // and bolívars for a "VES" one, turned into dollars at the day's stored rate in bolívar
    // cents (a payment equal to the balance in bolívares settles it). `referencia` is required,
    // digits only, where the method asks for one, and is kept with the payment.
    Result registrar_abono_moneda(int64_t cuenta_id, double monto, std::optional<int64_t> usuario_id,
                                  int64_t metodo_pago_id, std::optional<int64_t> sesion_caja_id,
                                  const std::optional<std::string>& referencia);

private:
    struct AbonoRequest;
    Result record_abono(const AbonoRequest& request);
    Rows pending_due(const std::string& due, const std::string& fecha);
};

}  // namespace vendara
