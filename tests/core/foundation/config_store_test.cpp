/*
 * Exercises the configuration side of the database facade: the exchange rate, the configuration
 * row, the administrator's account, the database password and the payment methods. Each test
 * builds a facade over the fixture's config and data folder and writes through a public call. It
 * then reads back through the getter, which may round or cache, or through raw SQL, which shows
 * what the table holds. Expected values lean on the rows a fresh database starts with, such as the
 * admin login and three payment methods, so changing that seed data changes the counts here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "util/clock.h"

#include "support/engine_fixture.h"
#include "support/facade_fixture.h"

using namespace vendara;
using namespace vendara::test;

namespace {
// Remembers what was stored, like a keyring would.
class MapStore : public CredentialStore {
public:
    // A second secret under the same key replaces the first, and the answer is true either way, so
    // the caller takes the path where the secret was kept.
    bool store(const std::string& k, const std::string& s) override { map[k] = s; return true; }
    // An absent key answers nullopt, which keeps "nothing stored" apart from a stored empty
    // string.
    std::optional<std::string> lookup(const std::string& k) override {
        auto it = map.find(k);
        if (it == map.end()) return std::nullopt;
        return it->second;
    }
    // erase returns how many entries went, so removing an unknown key answers false.
    bool remove(const std::string& k) override { return map.erase(k) > 0; }
    // Public so that a test can check the key and the secret without going through lookup.
    std::map<std::string, std::string> map;
};
}  // namespace

class ConfigStoreTest : public EngineTest {};

// The getter gives two decimals while the table keeps the number as entered: 36.4567 reads as
// 36.46 but its row still holds 36.4567.
TEST_P(ConfigStoreTest, RateIsRoundedOnReadAndKeptWholeInTheHistory) {
    auto db = make_facade(config, data_dir->path());
    EXPECT_DOUBLE_EQ(db->get_tasa_dolar(), 1.0);
    EXPECT_TRUE(db->update_tasa_dolar(36.4567).ok);
    EXPECT_DOUBLE_EQ(db->get_tasa_dolar(), 36.46);  // the cached 1.0 was dropped by the write
    auto rows = db->get_raw_data("SELECT tasa FROM tasa_dia ORDER BY id");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows[0][0].as_double(), 36.4567);
    db->update_tasa_dolar(40.125);
    // 40.125 is exact in binary, so this is a true tie: it must go up to 40.13, where rounding
    // half to even would give 40.12.
    EXPECT_DOUBLE_EQ(db->get_tasa_dolar(), 40.13);
}

TEST_P(ConfigStoreTest, EachRateKeepsItsSourceAndDate) {
    auto db = make_facade(config, data_dir->path());
    // With no rate stored, tasa is 1.0 all the same; the stored flag is what tells this default
    // from a real rate of 1.0.
    TasaInfo none = db->get_tasa_info();
    EXPECT_FALSE(none.stored);
    EXPECT_DOUBLE_EQ(none.tasa, 1.0);

    ASSERT_TRUE(db->update_tasa_dolar(301.3749, "BCV (Oficial)", "2026-12-19 17:02:47").ok);
    TasaInfo official = db->get_tasa_info();
    EXPECT_TRUE(official.stored);
    EXPECT_DOUBLE_EQ(official.tasa, 301.37);
    EXPECT_EQ(official.fuente, "BCV (Oficial)");
    EXPECT_EQ(official.fecha, "2026-12-19 17:02:47");

    // A typed rate is "manual", dated when it was typed.
    const std::string before = now_local("%Y-%m-%d %H:%M:%S");
    ASSERT_TRUE(db->update_tasa_dolar(305.5).ok);
    TasaInfo typed = db->get_tasa_info();
    EXPECT_EQ(typed.fuente, "manual");
    // Comparing text works because the format runs from year to second with leading zeros, so
    // string order is time order. Taking the time before and after the write lets the second roll
    // over in between.
    EXPECT_GE(typed.fecha, before);
    EXPECT_LE(typed.fecha, now_local("%Y-%m-%d %H:%M:%S"));
    auto rows = db->get_raw_data("SELECT tasa, fuente, fecha_fuente FROM tasa_dia ORDER BY id");
    // The second rate is a new row, so the source of the first one survives in the history.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["fuente"].as_text(), "BCV (Oficial)");
    EXPECT_EQ(rows[1]["fuente"].as_text(), "manual");
}

TEST_P(ConfigStoreTest, ARateThatIsNoNumberAboveZeroIsRefused) {
    auto db = make_facade(config, data_dir->path());
    // Infinity is above zero and NaN compares false with everything, so a plain "less than or
    // equal to zero" check would let both through.
    for (double bad : {0.0, -36.5, std::numeric_limits<double>::infinity(), std::nan("")}) {
        Result r = db->update_tasa_dolar(bad);
        EXPECT_FALSE(r.ok) << bad;
        EXPECT_EQ(r.message, "La tasa debe ser un número mayor a cero");
    }
    // The refusal comes before the insert: after four bad rates the history is still empty.
    EXPECT_TRUE(db->get_raw_data("SELECT * FROM tasa_dia").empty());
}

TEST_P(ConfigStoreTest, UpdateConfigAcceptsOnlyKnownKeys) {
    auto db = make_facade(config, data_dir->path());
    // The rejected keys differ in kind (usuario_clave is a column of another table, one is SQL
    // text, one is empty) yet get the same answer.
    for (const char* bad : {"empresa_config_id", "usuario_clave", "x; DROP TABLE usuario", ""}) {
        auto r = db->update_config(bad, "1");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, "Campo no válido");
    }
    auto r = db->update_config("preferencia_tasa", "USDT");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, "Parámetro actualizado");
    EXPECT_EQ(db->get_config()["preferencia_tasa"].as_text(), "USDT");
    // Values may be integers as well as text; this one is read back with as_int.
    EXPECT_TRUE(db->update_config("mod_restaurante", 1).ok);
    EXPECT_EQ(db->get_config()["mod_restaurante"].as_int(), 1);
    EXPECT_TRUE(db->reset_system_config().ok);
    EXPECT_EQ(db->get_config()["setup_completado"].as_int(), 0);
}

TEST_P(ConfigStoreTest, BusinessEmailBecomesTheAdministratorsLoginName) {
    auto db = make_facade(config, data_dir->path());
    // An empty e-mail is accepted but must not become the login name, or the administrator would
    // be left without one.
    EXPECT_TRUE(db->update_config("empresa_email", "").ok);
    EXPECT_EQ(db->get_users()[0].usuario_usuario, "admin");
    EXPECT_TRUE(db->update_config("empresa_email", "dueno@tienda.com").ok);
    auto u = db->get_users()[0];
    EXPECT_EQ(u.usuario_usuario, "dueno@tienda.com");
    EXPECT_EQ(u.usuario_email, "dueno@tienda.com");
    // Only the name moves: the old name stops working, and the same password opens the account
    // under the new one.
    EXPECT_FALSE(db->login("admin", "admin").has_value());
    EXPECT_TRUE(db->login("dueno@tienda.com", "admin").has_value());
    // An e-mail already taken as another user's login name changes neither row.
    ASSERT_TRUE(db->add_user("otro@tienda.com", "pw", "Otro", "", "", "vendedor").ok);
    // The e-mail lives in the configuration and the name in the user row, so both are read
    // afterwards to show that neither moved alone.
    auto r = db->update_config("empresa_email", "otro@tienda.com");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(db->get_config()["empresa_email"].as_text(), "dueno@tienda.com");
    EXPECT_EQ(db->get_users()[0].usuario_usuario, "dueno@tienda.com");
}

TEST_P(ConfigStoreTest, AdminPasswordIsHashedAndAnEmptyOneChangesNothing) {
    auto db = make_facade(config, data_dir->path());
    auto before = db->get_raw_data("SELECT usuario_clave FROM usuario WHERE usuario_id = 1")[0][0].as_text();
    auto r = db->update_config("admin_password", "");
    // The empty password gets the same success message as a real change, so only the stored hash
    // can show that nothing was written.
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, "Contraseña administrativa actualizada");
    EXPECT_EQ(db->get_raw_data("SELECT usuario_clave FROM usuario WHERE usuario_id = 1")[0][0].as_text(), before);
    EXPECT_TRUE(db->update_config("admin_password", "Nueva#2026").ok);
    auto after = db->get_raw_data("SELECT usuario_clave FROM usuario WHERE usuario_id = 1")[0][0].as_text();
    // rfind at position 0 is a "starts with" test; the prefix is that of a bcrypt hash with cost
    // 12.
    EXPECT_EQ(after.rfind("$2b$12$", 0), 0u);
    EXPECT_TRUE(db->login("admin", "Nueva#2026").has_value());
    EXPECT_FALSE(db->login("admin", "admin").has_value());
}

TEST_P(ConfigStoreTest, DbPassGoesToTheCredentialStoreNeverTheColumn) {
    auto secrets = std::make_shared<MapStore>();
    FacadeOptions o;
    o.secrets = secrets;
    auto db = make_facade(config, data_dir->path(), o);
    // Host and user go in first because the secret is expected under the key built from those two
    // values.
    db->update_config("db_host", "10.0.0.5");
    db->update_config("db_user", "caja");
    EXPECT_TRUE(db->update_config("db_pass", "s3creta").ok);
    // The column stays empty while get_config still returns the password, so the getter has to
    // fill it in from the store.
    EXPECT_EQ(db->get_raw_data("SELECT db_pass FROM empresa_config")[0][0].as_text(), "");
    EXPECT_EQ(secrets->map.at(db_password_key("10.0.0.5", "caja")), "s3creta");
    EXPECT_EQ(db->get_config()["db_pass"].as_text(), "s3creta");
    // Without any store answering, the secret is not kept anywhere, and the write says so.
    auto plain = make_facade(config, data_dir->path());
    // This facade gets no store of its own but works on the same database, where the host and user
    // are already set.
    auto refused = plain->update_config("db_pass", "otra");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message.rfind("No se pudo guardar la contraseña en el almacén seguro del sistema: ", 0), 0u)
        << refused.message;
    // Clearing the password needs no store.
    EXPECT_TRUE(plain->update_config("db_pass", "").ok);
    EXPECT_EQ(plain->get_raw_data("SELECT db_pass FROM empresa_config")[0][0].as_text(), "");
}

TEST_P(ConfigStoreTest, PaymentMethodsCrudAndActiveFilter) {
    auto db = make_facade(config, data_dir->path());
    EXPECT_TRUE(db->add_metodo_pago("Zelle", 1).ok);
    auto all = db->get_metodos_pago();
    // Three seeded methods plus Zelle make four, and the new one comes last, at index 3.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[3].metodo_pago_nombre, "Zelle");
    EXPECT_EQ(all[3].estado, "Activo");
    EXPECT_TRUE(db->update_metodo_pago(all[3].metodo_pago_id, "Zelle USA", 0, "Inactivo").ok);
    all = db->get_metodos_pago();
    EXPECT_EQ(all[3].metodo_pago_nombre, "Zelle USA");
    EXPECT_EQ(all[3].estado, "Inactivo");
    EXPECT_EQ(all[3].metodo_pago_referencia, 0);
    // Zelle is now Inactivo, so the filtered list holds just the three seeded methods.
    EXPECT_EQ(db->get_metodos_pago(true).size(), 3u);
    EXPECT_TRUE(db->delete_metodo_pago(all[3].metodo_pago_id).ok);
    EXPECT_EQ(db->get_metodos_pago().size(), 3u);
}

TEST_P(ConfigStoreTest, MissingConfigurationRowReadsAsTheFallback) {
    auto db = make_facade(config, data_dir->path());
    auto conn = db->get_connection();
    conn.execute("DELETE FROM empresa_config");
    conn.commit();
    // The row was deleted behind the facade's back, so its cached copy has to be dropped by hand
    // or get_config could still answer from it.
    db->clear_cache();
    auto cfg = db->get_config();
    EXPECT_EQ(cfg["empresa_nombre"].as_text(), "POS");
    EXPECT_EQ(cfg.size(), 1u);
}

VENDARA_ENGINES(ConfigStoreTest);
