/*
 * Builds the paths documents are saved under: a root, the folders created below it and a checked
 * file name.
 */
#include "documents/document_folder.h"

#include <stdexcept>

#include "settings/app_paths.h"

namespace vendara {

namespace fs = std::filesystem;

fs::path document_root() { return desktop_folder() / "Vodarav_UDE_Vari"; }

fs::path document_folder(const fs::path& root, std::initializer_list<std::string> parts) {
    fs::path folder = root;
    for (const std::string& p : parts) folder /= p;
    fs::create_directories(folder);
    return folder;
}

fs::path file_in(const fs::path& folder, const std::string& name) {
    fs::path n(name);
    // Both separators are also searched for as characters, since on POSIX systems a backslash is
    // an ordinary character to std::filesystem.
    if (name.empty() || name == "." || name == ".." || n.has_parent_path() || n.filename() != n ||
        name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        throw std::invalid_argument("nombre de archivo no válido: " + name);
    return folder / n;
}

}  // namespace vendara
