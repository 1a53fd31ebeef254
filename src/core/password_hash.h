#pragma once
#include <optional>
#include <string>

namespace vendara {

// Lowercase hex SHA-256 of the UTF-8 bytes (the legacy stored form).
std::string sha256_hex(const std::string& text);
// bcrypt "$2b$", cost 12, fresh random salt. Throws std::runtime_error when hashing fails.
std::string bcrypt_hash(const std::string& password);
// true/false for a well-formed bcrypt hash; nullopt when the hash itself is damaged.
std::optional<bool> bcrypt_verify(const std::string& password, const std::string& hash);

}  // namespace vendara
