#pragma once
#include <filesystem>
#include <string>

namespace vendara {

// The folder of the running program (where settings.json and resources/ live).
std::filesystem::path program_dir();
// A resource file of the program, named as it sits in a build ("resources/fonts/…", "assets/…"):
// beside the executable when there; else, for an installed program, in ../share/vendara-pos/
// relative to the executable, without the leading "resources/" ("fonts/…", "assets/…"); else
// the working folder.
std::filesystem::path resource_path(const std::string& relative);
std::filesystem::path resource_path(const std::filesystem::path& program_dir, const std::string& relative);
// The folder of an installed program's resources: ../share/vendara-pos of `program_dir`.
std::filesystem::path installed_resource_dir(const std::filesystem::path& program_dir);
// True when the program runs from an installed layout: no resources/ beside it and its
// resources in ../share/vendara-pos.
bool installed_layout(const std::filesystem::path& program_dir);
// LOCALAPPDATA, else APPDATA, else the XDG data folder, joined with "VendaraPOS".
std::filesystem::path appdata_path();
// Creates the data folder and its sub-folders DB, Config, Logs and Tickets. Throws on failure.
void ensure_data_dir(const std::filesystem::path& dir);
// Where documents go: USERPROFILE/Desktop where that variable exists, else the XDG desktop
// folder, else the home folder.
std::filesystem::path desktop_folder();

}  // namespace vendara
