/*
 * Reads settings leniently and writes them strictly: a load falls back to an empty object, while a
 * failed save throws. The writing helper also serves the login file.
 */
#include "settings/settings_file.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vendara {

namespace fs = std::filesystem;

nlohmann::json SettingsFile::load() const {
    try {
        std::ifstream in(existing_or(path_, older_), std::ios::binary);
        if (!in) return nlohmann::json::object();
        std::stringstream ss;
        ss << in.rdbuf();
        auto j = nlohmann::json::parse(ss.str());
        return j.is_object() ? j : nlohmann::json::object();
    } catch (...) {
        return nlohmann::json::object();
    }
}

fs::path existing_or(const fs::path& path, const fs::path& older) {
    // With an error_code, exists() answers false instead of throwing when a path cannot be
    // examined.
    std::error_code ec;
    if (older.empty() || fs::exists(path, ec) || !fs::exists(older, ec)) return path;
    return older;
}

void SettingsFile::save(const nlohmann::json& data) const { write_file_atomically(path_, data.dump(4) + "\n"); }

void write_file_atomically(const fs::path& path, const std::string& text) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    fs::path tmp = path;
    // The process id keeps two running instances off each other's temporary file.
    tmp += ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("No se pudo escribir " + path.string());
        out << text;
        // Flushing brings out errors such as a full disk now, while the old file is still in
        // place.
        out.flush();
        if (!out) throw std::runtime_error("No se pudo escribir " + path.string());
    }
    std::error_code ec;
    // On POSIX this replaces an existing target in one step, so a reader sees the old text or the
    // new, not a mixture.
    fs::rename(tmp, path, ec);
    if (ec) {
        fs::remove(tmp);
        throw std::runtime_error("No se pudo escribir " + path.string() + ": " + ec.message());
    }
}

}  // namespace vendara
