#pragma once
#include <filesystem>
#include <string>

#include "settings/credential_store.h"

namespace vendara {

struct LoginConfig {
    bool remember = false;
    std::string username;
    std::string password;  // always empty on disk; filled from the credential store when remembered
};

// login_config.json in the data folder: exactly remember, username and password (always "").
class LoginConfigFile {
public:
    LoginConfigFile(std::filesystem::path path, CredentialStore& secrets) : path_(std::move(path)), secrets_(secrets) {}
    // Saves go to `path`; while no file exists there a load reads `older` instead.
    LoginConfigFile(std::filesystem::path path, std::filesystem::path older, CredentialStore& secrets)
        : path_(std::move(path)), older_(std::move(older)), secrets_(secrets) {}
    // Missing file, bad JSON, not an object or a missing key: the defaults. A password written in
    // the file by an older version is never used. A remembered user's password comes from the store.
    LoginConfig load() const;
    // Throws when the file cannot be written.
    void save(bool remember, const std::string& username, const std::string& password) const;

private:
    std::filesystem::path path_;
    std::filesystem::path older_;
    CredentialStore& secrets_;
};

}  // namespace vendara
