#pragma once
#include <filesystem>

#include <nlohmann/json.hpp>

namespace vendara {

// settings.json beside the program (or in the per-user folder, settings/config_location.h).
// Every key is optional.
class SettingsFile {
public:
    explicit SettingsFile(std::filesystem::path path) : path_(std::move(path)) {}
    // Saves go to `path`; while no file exists there a load reads `older` instead.
    SettingsFile(std::filesystem::path path, std::filesystem::path older)
        : path_(std::move(path)), older_(std::move(older)) {}
    // Read afresh on every call; a missing, unreadable or non-object file gives {}.
    nlohmann::json load() const;
    // Writes the whole object, indented by 4 spaces, through a temporary file. Throws on failure.
    void save(const nlohmann::json& data) const;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::filesystem::path older_;
};

// `path` when a file exists there, else `older` when that names one, else `path`.
std::filesystem::path existing_or(const std::filesystem::path& path, const std::filesystem::path& older);

// Writes text to `path` through a temporary file in the same folder, renamed into place.
void write_file_atomically(const std::filesystem::path& path, const std::string& text);

}  // namespace vendara
