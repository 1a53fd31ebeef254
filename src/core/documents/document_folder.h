#pragma once
#include <filesystem>
#include <initializer_list>
#include <string>

namespace vendara {

// The folder every document is written under: "Vodarav_UDE_Vari" on the user's desktop.
std::filesystem::path document_root();

// `root` (normally document_root()) joined with `parts` (fixed folder names and date parts),
// created when missing. Throws std::filesystem::filesystem_error when it cannot be created.
std::filesystem::path document_folder(const std::filesystem::path& root, std::initializer_list<std::string> parts);

// `folder` / `name` where `name` must be one plain file-name component (callers build it
// from safe_file_component); throws std::invalid_argument otherwise, so no document is ever
// written outside its folder.
std::filesystem::path file_in(const std::filesystem::path& folder, const std::string& name);

}  // namespace vendara
