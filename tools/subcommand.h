#pragma once
#include <string>
#include <vector>

namespace vendara::tools {

// Exit codes every subcommand uses.
inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_DEVICE = 1;  // the device answered no, or did not answer
inline constexpr int EXIT_USAGE = 2;   // the command line is wrong
inline constexpr int EXIT_SETUP = 3;   // no such port, no settings, no store

// One kind of device the tool speaks to: `vendara-devices <name> <args…>`.
struct Subcommand {
    const char* name;
    const char* usage;
    int (*run)(const std::vector<std::string>& args);
};

int run_fiscal(const std::vector<std::string>& args);

}  // namespace vendara::tools
