#include "services/sale_service.h"

#include "database_manager.h"

#include <cmath>
#include "util/pynum.h"
#include "util/strings.h"

namespace vendara {

namespace {

std::optional<int64_t> find_public_client(ClientRepository& clients) {
    std::optional<int64_t> found;
    for (const ClientListRow& c : clients.get_clients("Publico")) {
        if (to_lower(c.cliente_nombre) == "publico" && (!found || c.cliente_id < *found)) found = c.cliente_id;
    }
    return found;
}

}  // namespace

int64_t SaleService::ensure_public_client() {
    if (auto id = find_public_client(*db_.clients)) return *id;
    Result r = db_.clients->add_client("Publico", "", "", 0, 0, "Activo");
    if (!r.ok) throw DbError("No se pudo crear el cliente Publico: " + r.message);
    // Two terminals creating it at once both end up on the lowest id.
    if (auto id = find_public_client(*db_.clients)) return *id;
    throw DbError("No se pudo crear el cliente Publico");
}

Result SaleService::process_sale(const SaleData& sale_data) {
    SaleData sale = sale_data;
    try {
        // A quick look before the transaction, for the usual refusal; the store checks the
        // stock again inside it, where a sale on another terminal cannot slip in between.
        // The lines of one product are compared with its stock together.
        for (const auto& [pid, need] : quantities_by_product(sale.items)) {
            double current_stock = db_.products->get_stock(pid);
            if (std::llround(current_stock * 1000) < need.first)
                return Result::failure("Stock insuficiente para " + need.second + ": Disponible " +
                                       pynum(current_stock));
        }
        if (!sale.cliente_id || *sale.cliente_id == 0) sale.cliente_id = ensure_public_client();
        // A sale on credit is always checked, the walk-in client's too (whose limit is 0).
        if (sale.tipo_pago == "Crédito") {
            Result credit = db_.clients->verificar_cupo_credito(*sale.cliente_id, sale.total);
            if (!credit.ok) return Result::failure("Límite de crédito excedido: " + credit.message);
        }
    } catch (const std::exception& e) {
        logger_.error(std::string("Error al procesar venta: ") + e.what());
        return Result::failure(e.what());
    }
    Result result = db_.sales->registrar_venta(sale, SaleRepository::make_sale_code());
    if (result.ok) logger_.info("Venta procesada exitosamente: " + result.message);
    else logger_.error("Error al procesar venta: " + result.message);
    return result;
}

}  // namespace vendara
