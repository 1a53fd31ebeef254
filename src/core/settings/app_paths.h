#pragma once
#include <filesystem>
#include <string>

namespace vendara {

// The folder of the running program (where settings.json and resources/ live).
std::filesystem::path program_dir();
// A resource file of the program: beside the executable when there, else the working folder.
std::filesystem::path resource_path(const std::string& relative);
// LOCALAPPDATA, else APPDATA, else the XDG data folder, joined with "VendaraPOS".
std::filesystem::path appdata_path();
// Creates the data folder and its sub-folders DB, Config, Logs and Tickets. Throws on failure.
void ensure_data_dir(const std::filesystem::path& dir);
// Where documents go: USERPROFILE/Desktop where that variable exists, else the XDG desktop
// folder, else the home folder.
std::filesystem::path desktop_folder();

}  // namespace vendara
