/*
 * Splits a remembered login in two: the flag and user name go to a JSON file, the password to the
 * credential store under a key made from that name. Loading therefore reads the file first.
 */
#include "settings/login_config.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "settings/settings_file.h"

namespace vendara {

LoginConfig LoginConfigFile::load() const {
    LoginConfig out;
    try {
        std::ifstream in(existing_or(path_, older_), std::ios::binary);
        if (!in) return out;
        std::stringstream ss;
        ss << in.rdbuf();
        auto j = nlohmann::json::parse(ss.str());
        // "password" must be present although its value is never read.
        if (!j.is_object() || !j.contains("remember") || !j.contains("username") || !j.contains("password"))
            return out;
        if (!j["remember"].is_boolean() || !j["username"].is_string()) return out;
        out.remember = j["remember"].get<bool>();
        out.username = j["username"].get<std::string>();
    } catch (...) {
        return LoginConfig{};
    }
    if (out.remember && !out.username.empty()) {
        if (auto pw = secrets_.lookup(login_password_key(out.username))) out.password = *pw;
    }
    return out;
}

void LoginConfigFile::save(bool remember, const std::string& username, const std::string& password) const {
    nlohmann::json j = {{"remember", remember}, {"username", remember ? username : ""}, {"password", ""}};
    // The file is written first: if that throws, the stored password is left as it was.
    write_file_atomically(path_, j.dump());
    if (username.empty()) return;
    // Remembering with an empty password changes nothing in the store, so an entry kept earlier
    // stays.
    if (remember && !password.empty()) secrets_.store(login_password_key(username), password);
    else if (!remember) secrets_.remove(login_password_key(username));
}

}  // namespace vendara
