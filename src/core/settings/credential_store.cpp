/*
 * Keeps secrets in the desktop keyring through libsecret's blocking calls. Store, lookup and
 * remove pass the same schema and the key as its "entry" attribute, which is how a later call
 * finds what an earlier one wrote. A failed store leaves its reason in a thread-local text, so
 * last_error must be asked on the same thread, before another store.
 */
#include "settings/credential_store.h"

#include <libsecret/secret.h>

namespace vendara {

namespace {
const SecretSchema* schema() {
    // Static, so the returned pointer stays valid; the attribute with a null name ends the list.
    static const SecretSchema s = {"com.vendara.pos.Credential",
                                   SECRET_SCHEMA_NONE,
                                   {{"entry", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                   0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}
// Per thread, so a store() on the migration thread cannot hide the GUI thread's reason.
thread_local std::string last_store_error;
}  // namespace

bool SecretServiceStore::store(const std::string& key, const std::string& secret) {
    GError* err = nullptr;
    std::string label = "Vendara POS: " + key;
    gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
                                             nullptr, &err, "entry", key.c_str(), nullptr);
    // Success clears the text, so an earlier failure is not reported again.
    if (ok) last_store_error.clear();
    else last_store_error = err && err->message ? err->message : "el servicio de contraseñas no respondió";
    if (err) g_error_free(err);
    return ok;
}

std::string SecretServiceStore::last_error() const {
    return last_store_error.empty() ? "el servicio de contraseñas no respondió" : last_store_error;
}

std::string secret_not_stored_message(const CredentialStore& store) {
    return "No se pudo guardar la contraseña en el almacén seguro del sistema: " + store.last_error();
}

std::optional<std::string> SecretServiceStore::lookup(const std::string& key) {
    GError* err = nullptr;
    gchar* pw = secret_password_lookup_sync(schema(), nullptr, &err, "entry", key.c_str(), nullptr);
    // A keyring error and an absent entry both end as nullopt; the caller cannot tell them apart.
    if (err) g_error_free(err);
    if (!pw) return std::nullopt;
    // Copied first, because the buffer is gone after secret_password_free.
    std::string out(pw);
    secret_password_free(pw);
    return out;
}

bool SecretServiceStore::remove(const std::string& key) {
    GError* err = nullptr;
    gboolean ok = secret_password_clear_sync(schema(), nullptr, &err, "entry", key.c_str(), nullptr);
    if (err) g_error_free(err);
    return ok;
}

// User "caja" on "localhost" gives "db:caja@localhost". Changing either format would leave entries
// already stored unreachable.
std::string db_password_key(const std::string& host, const std::string& user) { return "db:" + user + "@" + host; }
std::string login_password_key(const std::string& username) { return "login:" + username; }

}  // namespace vendara
