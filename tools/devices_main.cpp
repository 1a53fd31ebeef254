// vendara-devices: the technicians' tool for the shop's devices, built beside the program and
// reading its settings.json.
#include <cstdio>
#include <string>
#include <vector>

#include "subcommand.h"

namespace {

using vendara::tools::Subcommand;

// One line per kind of device.
const Subcommand SUBCOMMANDS[] = {
    {"fiscal", "fiscal status|x-report|z-report|issue-pending [--protocol hka|pnp] [--port RUTA] [--baud N]",
     vendara::tools::run_fiscal},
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
