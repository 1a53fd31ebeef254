/*
 * Hashes text with OpenSSL's SHA-256 and makes or checks bcrypt hashes through libcrypt; the
 * functions share no state, and each call works in its own local buffers.
 */
#include "password_hash.h"

#include <crypt.h>
#include <openssl/evp.h>
#include <openssl/crypto.h>

#include <cstring>
#include <stdexcept>

namespace vendara {

std::string sha256_hex(const std::string& text) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(text.data(), text.size(), md, &len, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        // High half first: byte 0xA7 gives 'a', then '7'.
        out += hex[md[i] >> 4];
        out += hex[md[i] & 15];
    }
    return out;
}

std::string bcrypt_hash(const std::string& password) {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    // With no random bytes passed in, libcrypt draws them from the system itself.
    if (!crypt_gensalt_rn("$2b$", 12, nullptr, 0, salt, sizeof salt)) throw std::runtime_error("No se pudo generar la sal");
    crypt_data data{};
    const char* h = crypt_rn(password.c_str(), salt, &data, sizeof data);
    if (!h || h[0] == '*') throw std::runtime_error("No se pudo calcular el hash de la contraseña");
    return h;
}

std::optional<bool> bcrypt_verify(const std::string& password, const std::string& hash) {
    // A well-formed bcrypt text is exactly 60 characters: "$2b$12$" + 22 salt + 31 hash.
    if (hash.size() != 60 || hash[0] != '$' || hash[1] != '2') return std::nullopt;
    crypt_data data{};
    // The stored hash serves as the setting: crypt_rn takes prefix, cost and salt from it, so the
    // right password yields the same 60 characters.
    const char* h = crypt_rn(password.c_str(), hash.c_str(), &data, sizeof data);
    if (!h || h[0] == '*') return std::nullopt;
    return std::strlen(h) == hash.size() && CRYPTO_memcmp(h, hash.data(), hash.size()) == 0;
}

}  // namespace vendara
