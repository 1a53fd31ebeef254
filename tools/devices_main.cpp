// vendara-devices: the technicians' tool for the shop's devices, built beside the program and
// reading its settings.json.
#include <cstdio>
#include <string>
#include <vector>

#include <iostream>

#include "printer_commands.h"
#include "subcommand.h"

namespace {

using vendara::tools::Subcommand;

// The receipt printer's commands take their device word with them ("printer test …").
int run_device_words(const char* word, const std::vector<std::string>& args) {
    std::vector<std::string> all{word};
    all.insert(all.end(), args.begin(), args.end());
    return vendara::devices::run_printer_command(all, std::cout, std::cerr);
}
int run_printer(const std::vector<std::string>& args) { return run_device_words("printer", args); }
int run_drawer(const std::vector<std::string>& args) { return run_device_words("drawer", args); }

// One line per kind of device.
const Subcommand SUBCOMMANDS[] = {
    {"fiscal", "fiscal status|x-report|z-report|issue-pending [--protocol hka|pnp] [--port RUTA] [--baud N]",
     vendara::tools::run_fiscal},
    {"printer", "printer test|reprint CODIGO [--uri URI] [--width 58|80] [--codepage cp858|cp850|cp1252]", run_printer},
    {"drawer", "drawer open [--uri URI]", run_drawer},
};

void usage() {
    std::fprintf(stderr, "Uso:\n");
    for (const auto& s : SUBCOMMANDS) std::fprintf(stderr, "  vendara-devices %s\n", s.usage);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        usage();
        return vendara::tools::EXIT_USAGE;
    }
    const std::string name = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const auto& s : SUBCOMMANDS)
        if (name == s.name) return s.run(args);
    std::fprintf(stderr, "Dispositivo desconocido: %s\n", name.c_str());
    usage();
    return vendara::tools::EXIT_USAGE;
}
