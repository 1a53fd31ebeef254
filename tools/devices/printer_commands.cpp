/*
 * Runs the receipt printer and cash drawer commands: test page, reprint of a sale, opening the
 * drawer. The words after the command and verb are parsed into Options, which are laid over the
 * settings that Program loads, and the merged result goes to the printing library. Program is
 * shared by the steps of one command and starts the application context on first need, so opening
 * the drawer never touches the store. Exceptions raised while a command runs become exit code 1,
 * and a combination of words or options that no command accepts ends in the usage text and 2.
 */
#include "printer_commands.h"

#include <memory>
#include <optional>

#include "database_manager.h"
#include "printing/receipt_printer.h"
#include "settings/app_paths.h"
#include "util/clock.h"

namespace vendara::devices {

namespace pr = vendara::printing;

namespace {

constexpr const char* USAGE =
    "Uso:\n"
    "  vendara-devices printer test [--uri URI] [--width 58|80] [--codepage cp858|cp850|cp1252]\n"
    "  vendara-devices printer reprint CODIGO_VENTA [--uri URI]\n"
    "  vendara-devices drawer open [--uri URI]\n"
    "URI: tcp://EQUIPO:PUERTO, file:RUTA, serial:RUTA?baud=N o cups:COLA\n";

struct Options {
    std::vector<std::string> words;  // what is not an option
    // An empty optional means the option was not given, which lets the saved setting stand and
    // lets a command refuse an option it does not take.
    std::optional<std::string> uri, width, codepage;
};

// Parses the options after the command words; false (with the reason in `err`) on a bad one.
bool parse(const std::vector<std::string>& args, std::size_t from, Options& o, std::ostream& err) {
    for (std::size_t i = from; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Captures the loop's `i` by reference: taking a value also moves the index past it, so
        // the value is not read again as a word or an option.
        auto value = [&](std::optional<std::string>& slot) {
            if (i + 1 >= args.size()) {
                err << "Falta el valor de " << a << ".\n";
                return false;
            }
            slot = args[++i];
            return true;
        };
        if (a == "--uri") {
            if (!value(o.uri)) return false;
        } else if (a == "--width") {
            if (!value(o.width)) return false;
        } else if (a == "--codepage") {
            if (!value(o.codepage)) return false;
        } else if (a.rfind("--", 0) == 0) {
            err << "Opción desconocida: " << a << "\n";
            return false;
        } else {
            o.words.push_back(a);
        }
    }
    return true;
}

// The program's settings and, for a reprint, its store; opened only when a command needs them.
class Program {
public:
    explicit Program(StartOptions o) : options_(std::move(o)) {}
    AppContext& context() {
        // The context is started once and kept; if the start throws, `ctx_` stays null and the
        // exception reaches the caller.
        if (!ctx_) ctx_ = AppContext::start(options_);
        return *ctx_;
    }
    nlohmann::json settings() {
        // Uses the running context's settings file when there is one; otherwise reads
        // settings.json directly, which avoids starting a context just to learn the printer's
        // address.
        if (ctx_) return ctx_->settings_file().load();
        const std::filesystem::path dir = options_.program_dir.empty() ? vendara::program_dir() : options_.program_dir;
        return SettingsFile(dir / "settings.json").load();
    }

private:
    StartOptions options_;
    std::unique_ptr<AppContext> ctx_;
};

// The settings with the command line's choices over them; false when a choice is not valid.
bool printer_settings(Program& program, const Options& o, pr::ReceiptPrinterSettings& s, std::ostream& err) {
    s = pr::receipt_printer_settings_from_json(program.settings());
    if (o.uri) s.uri = *o.uri;
    if (o.width) {
        if (*o.width != "58" && *o.width != "80") {
            err << "Ancho no válido: " << *o.width << " (use 58 u 80).\n";
            return false;
        }
        // The text is already known to be "58" or "80", so the conversion cannot throw.
        s.paper_mm = std::stoi(*o.width);
    }
    if (o.codepage) {
        auto cp = pr::code_page_from_name(*o.codepage);
        if (!cp) {
            err << "Tabla de caracteres no válida: " << *o.codepage << " (use cp858, cp850 o cp1252).\n";
            return false;
        }
        s.code_page = *cp;
    }
    // Checked after the merge, so --uri is enough when the settings hold no printer.
    if (s.uri.empty()) {
        err << "No hay impresora de tickets configurada: indíquela con --uri.\n";
        return false;
    }
    // A malformed address stops here with exit code 2, before the store is opened or anything is
    // sent.
    if (const pr::ParsedAddress p = pr::parse_printer_uri(s.uri); !p.address) {
        err << p.error << "\n";
        return false;
    }
    return true;
}

// Turns a printing result into an exit code, 0 or 1. Callers build `done` before the outcome is
// known, but it is written only on success.
int outcome(const Result& r, const std::string& done, std::ostream& out, std::ostream& err) {
    if (!r.ok) {
        err << r.message << "\n";
        return 1;
    }
    out << done << "\n";
    return 0;
}

// A test page must not depend on the store: if opening it or reading the business row throws, the
// page is printed with default business data.
BusinessConfig business_of(Program& program) {
    try {
        return business_config_from_row(program.context().db->get_config());
    } catch (const std::exception&) {
        return BusinessConfig{};
    }
}

}  // namespace

bool is_printer_command(const std::vector<std::string>& args) {
    return !args.empty() && (args[0] == "printer" || args[0] == "drawer");
}

int run_printer_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    return run_printer_command(args, out, err, StartOptions{});
}

int run_printer_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                        const StartOptions& start) {
    // The size test comes first because `args[1]` is read below without another check.
    if (args.size() < 2 || !is_printer_command(args)) {
        err << USAGE;
        return 2;
    }
    Options o;
    if (!parse(args, 2, o, err)) {
        err << USAGE;
        return 2;
    }
    const std::string& command = args[0];
    const std::string& verb = args[1];
    Program program(start);
    pr::ReceiptPrinterSettings s;
    try {
        // Width and code page are refused for the drawer; giving one fails this condition and
        // falls through to the usage text.
        if (command == "drawer" && verb == "open" && o.words.empty() && !o.width && !o.codepage) {
            if (!printer_settings(program, o, s, err)) return 2;
            return outcome(pr::open_drawer(s), "Gaveta abierta (" + s.uri + ").", out, err);
        }
        if (command == "printer" && verb == "test" && o.words.empty()) {
            if (!printer_settings(program, o, s, err)) return 2;
            return outcome(pr::print_test_page(s, business_of(program), clock().now()),
                           "Prueba de impresión enviada a " + s.uri + " (" + std::to_string(s.paper_mm) + " mm, " +
                               pr::code_page_name(s.code_page) + ").",
                           out, err);
        }
        if (command == "printer" && verb == "reprint" && o.words.size() == 1 && !o.width && !o.codepage) {
            if (!printer_settings(program, o, s, err)) return 2;
            std::optional<TicketData> ticket = program.context().db->get_sale_document(o.words[0]);
            // A well-formed command naming an unknown sale answers 1, not 2, and nothing is
            // printed.
            if (!ticket) {
                err << "No existe la venta " << o.words[0] << ".\n";
                return 1;
            }
            ticket->copia = true;
            return outcome(pr::print_receipt(s, *ticket, false, clock().now()),
                           "Copia del ticket " + o.words[0] + " enviada a " + s.uri + ".", out, err);
        }
    } catch (const std::exception& e) {
        err << "Error: " << e.what() << "\n";
        return 1;
    }
    err << USAGE;
    return 2;
}

}  // namespace vendara::devices
