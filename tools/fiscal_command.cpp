// vendara-devices fiscal: the fiscal machine's status, X and Z, and the outbox's pending
// documents, with the program's settings unless the command line says otherwise.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app_context.h"
#include "fiscal/fiscal_settings.h"
#include "settings/app_paths.h"
#include "settings/settings_file.h"
#include "subcommand.h"
#include "util/log.h"

namespace vendara::tools {

namespace {

// Returns the code it was given, so a caller can report an error and leave in one statement.
int fail(int code, const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    return code;
}

// Optionals left empty keep the value from the settings; `action` is empty until a word that is
// not an option is found.
struct Options {
    std::string action;
    std::optional<std::string> protocol, port, program_dir;
    std::optional<int> baud;
};

// The result is the error text, so an empty optional means success, the reverse of a bool. The
// messages are left to the caller to print.
std::optional<std::string> parse(const std::vector<std::string>& args, Options& o) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::optional<std::string>& into) -> bool {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        if (a == "--protocol") {
            if (!value(o.protocol)) return "Falta el valor de --protocol";
        } else if (a == "--port") {
            if (!value(o.port)) return "Falta el valor de --port";
        } else if (a == "--program-dir") {
            if (!value(o.program_dir)) return "Falta el valor de --program-dir";
        } else if (a == "--baud") {
            std::optional<std::string> b;
            if (!value(b)) return "Falta el valor de --baud";
            try {
                o.baud = std::stoi(*b);
            } catch (const std::exception&) {
                return "Velocidad no válida: " + *b;
            }
        } else if (o.action.empty() && a.rfind("--", 0) != 0) {
            o.action = a;
        } else {
            return "Opción desconocida: " + a;
        }
    }
    // Also catches a command line with no action at all, since an empty string matches none of the
    // four.
    if (o.action != "status" && o.action != "x-report" && o.action != "z-report" && o.action != "issue-pending")
        return "Acción desconocida: use status, x-report, z-report o issue-pending";
    return std::nullopt;
}

// Pads with zeros to eight digits: 123 has three, so five zeros go in front, giving "00000123".
// Longer numbers pass whole; the size test keeps the unsigned subtraction from wrapping.
std::string pad8(int64_t n) {
    std::string s = std::to_string(n);
    return s.size() < 8 ? std::string(8 - s.size(), '0') + s : s;
}

}  // namespace

// Merges settings.json with the command line, then takes one of two paths: issue-pending starts
// the whole application context and works through its database, while the other actions open the
// serial port and speak to the machine through a driver.
int run_fiscal(const std::vector<std::string>& args) {
    Options o;
    if (auto bad = parse(args, o)) return fail(EXIT_USAGE, *bad);
    AppLogger::set_console(false);
    const std::filesystem::path dir = o.program_dir ? std::filesystem::path(*o.program_dir) : program_dir();
    nlohmann::json settings = SettingsFile(dir / "settings.json").load();
    fiscal::FiscalSettings s = fiscal::fiscal_settings_from_json(settings.value("fiscal", nlohmann::json::object()));
    if (o.protocol) {
        auto p = fiscal::parse_protocol(*o.protocol);
        // Naming the "none" protocol explicitly is a command line error, whereas having none in
        // the settings is reported below as a setup error.
        if (!p || *p == fiscal::Protocol::None) return fail(EXIT_USAGE, "Protocolo desconocido: " + *o.protocol);
        s.protocol = *p;
    }
    if (o.port) s.port = *o.port;
    if (o.baud) s.baud = *o.baud;
    // These two checks follow the overrides, so --protocol and --port can make up for settings
    // that lack them.
    if (s.protocol == fiscal::Protocol::None) return fail(EXIT_SETUP, "No hay impresora fiscal configurada (use --protocol)");
    if (s.port.empty()) return fail(EXIT_SETUP, "No hay puerto de impresora fiscal configurado (use --port)");

    if (o.action == "issue-pending") {
        // Declared outside the try because it is used after it; only the start-up is reported as a
        // failure to open the database.
        std::unique_ptr<AppContext> ctx;
        try {
            StartOptions so;
            so.program_dir = dir;
            so.optimize_database = false;
            // An SQLite store needs no keyring; a server's password is looked up as the program does.
            const nlohmann::json db = settings.value("database", nlohmann::json::object());
            // The type test must come first, since `value` throws on JSON that is not an object. A
            // missing engine counts as sqlite.
            if (!db.is_object() || db.value("engine", std::string("sqlite")) == "sqlite")
                so.secrets = std::make_shared<NullCredentialStore>();
            ctx = AppContext::start(so);
        } catch (const std::exception& e) {
            return fail(EXIT_SETUP, std::string("No se pudo abrir la base de datos: ") + e.what());
        }
        // Hands over the merged settings before issuing, so --protocol, --port and --baud apply to
        // the pending documents too.
        ctx->db->set_fiscal_settings(s);
        FiscalIssueReport r = ctx->db->issue_pending_fiscal_documents();
        std::printf("Documentos impresos: %d; en espera: %d\n", r.printed, r.waiting);
        for (const auto& n : r.numbers) std::printf("  N° %s\n", n.c_str());
        // The counts and numbers are printed first, so documents that did come out are listed even
        // when a message turns the exit code into 1.
        if (!r.message.empty()) return fail(EXIT_DEVICE, r.message);
        return EXIT_OK;
    }

    // Declared before the driver, which receives a reference to it: locals are destroyed in
    // reverse order, so the port outlives the driver.
    std::unique_ptr<fiscal::Transport> line;
    try {
        line = fiscal::open_serial(s.serial());
    } catch (const std::exception& e) {
        return fail(EXIT_SETUP, e.what());
    }
    auto driver = fiscal::make_driver(s, *line);
    if (o.action == "status") {
        fiscal::FiscalInfo info;
        auto r = driver->read_info(info);
        if (!r.ok) return fail(EXIT_DEVICE, r.message());
        std::printf("Protocolo: %s\n", fiscal::protocol_name(s.protocol).c_str());
        std::printf("Serial: %s\n", info.serial.c_str());
        std::printf("RIF: %s\n", info.rif.c_str());
        std::printf("Última factura: %s\n", pad8(info.last_invoice).c_str());
        std::printf("Última nota de crédito: %s\n", pad8(info.last_credit_note).c_str());
        std::printf("Reportes Z: %lld\n", static_cast<long long>(info.z_counter));
        // The conditions add up: no open document, no paper and a Z due prints "en espera, sin
        // papel, se requiere reporte Z".
        std::printf("Estado: %s%s%s\n", info.document_open ? "documento abierto" : "en espera",
                    info.paper_out ? ", sin papel" : "", info.z_required ? ", se requiere reporte Z" : "");
        return EXIT_OK;
    }
    // Only x-report and z-report get this far, so the else branch means Z. An action added to
    // `parse` needs its own branch above, or it would issue a Z report.
    auto r = o.action == "x-report" ? driver->x_report() : driver->z_report();
    if (!r.ok) return fail(EXIT_DEVICE, r.message());
    if (o.action == "z-report") std::printf("Reporte Z N° %lld emitido\n", static_cast<long long>(r.z_number));
    else std::printf("Reporte X emitido\n");
    return EXIT_OK;
}

}  // namespace vendara::tools
