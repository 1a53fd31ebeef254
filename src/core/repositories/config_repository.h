#pragma once
#include <memory>
#include <vector>

#include "records/payment_method.h"
#include "records/rate.h"
#include "repositories/base_repository.h"
#include "settings/credential_store.h"

namespace vendara {

// The business-wide settings kept in the database: the empresa_config row, the dollar-rate
// history and the payment methods. The row and the rate pass through the shared cache.
class ConfigRepository : public BaseRepository {
public:
    ConfigRepository(std::shared_ptr<ConnectionSource> pool, Logger logger, std::shared_ptr<SimpleCache> cache,
                     std::string engine, std::shared_ptr<CredentialStore> secrets)
        : BaseRepository(std::move(pool), std::move(logger), std::move(cache), std::move(engine)),
          secrets_(std::move(secrets)) {}

    // Row 1 with every column, or {empresa_nombre: "POS"} when there is none (also on a failed
    // read). Its db_pass is the secret from the credential store.
    Row get_config();
    // Accepted keys only ("Campo no válido" for others); admin_password is hashed into user 1,
    // db_pass goes to the credential store and the column stays empty.
    Result update_config(const std::string& clave, const Value& valor);
    // The latest rate rounded to 2 decimals; 1.0 when none. Throws DbError on a failed read.
    double get_tasa_dolar();
    // The latest rate (rounded to 2 decimals) with its source and date. Throws DbError.
    TasaInfo get_tasa_info();
    // Appends a rate with its source and the source's date (now when empty); a typed rate is
    // "manual". A rate that is not a finite number above 0 is refused. Throws DbError on failure.
    Result update_tasa_dolar(double t, const std::string& fuente = TASA_FUENTE_MANUAL,
                             const std::string& fecha_fuente = "");
    // Throws DbError on a failed read.
    std::vector<MetodoPago> get_metodos_pago(bool solo_activos = false);
    Result add_metodo_pago(const std::string& nombre, int referencia);
    Result update_metodo_pago(int64_t metodo_pago_id, const std::string& nombre, int referencia,
                              const std::string& estado);
    Result delete_metodo_pago(int64_t metodo_pago_id);
    // "USD" or "VES"; anything else is refused.
    Result set_metodo_pago_moneda(int64_t metodo_pago_id, const std::string& moneda);

    static std::string hash_password(const std::string& password);
    static const std::vector<std::string>& accepted_keys();

private:
    std::shared_ptr<CredentialStore> secrets_;
};

}  // namespace vendara
