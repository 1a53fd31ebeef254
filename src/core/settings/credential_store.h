#pragma once
#include <memory>
#include <optional>
#include <string>

namespace vendara {

// Secrets (database passwords, a remembered login password) live only here. When no store
// answers, a secret is not kept at all: store() returns false and nothing is written anywhere.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    virtual bool store(const std::string& key, const std::string& secret) = 0;
    virtual std::optional<std::string> lookup(const std::string& key) = 0;
    virtual bool remove(const std::string& key) = 0;
    // Why the last store() on this thread failed, in words for the operator.
    virtual std::string last_error() const { return "no hay un almacén de contraseñas disponible"; }
};

// The text shown when a password could not be kept: the reason follows the colon.
std::string secret_not_stored_message(const CredentialStore& store);

// The desktop's Secret Service (gnome-keyring, KWallet) over libsecret.
class SecretServiceStore : public CredentialStore {
public:
    bool store(const std::string& key, const std::string& secret) override;
    std::optional<std::string> lookup(const std::string& key) override;
    bool remove(const std::string& key) override;
    std::string last_error() const override;
};

// Keeps nothing: for runs that must not touch any keyring.
class NullCredentialStore : public CredentialStore {
public:
    bool store(const std::string&, const std::string&) override { return false; }
    std::optional<std::string> lookup(const std::string&) override { return std::nullopt; }
    bool remove(const std::string&) override { return false; }
};

// Entry names, so every caller agrees on them.
std::string db_password_key(const std::string& host, const std::string& user);
std::string login_password_key(const std::string& username);

}  // namespace vendara
