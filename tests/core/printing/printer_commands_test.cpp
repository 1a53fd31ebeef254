// The technicians' printer and drawer commands, against a printer listening on loopback and a
// program folder of their own (settings.json and a SQLite store with a sale in it).
#include <gtest/gtest.h>

#include <sstream>

#include "escpos_reader.h"
#include "loopback_printer.h"
#include "printer_commands.h"
#include "printing/receipt_printer.h"
#include "settings/credential_store.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace vendara::test {
namespace {

namespace pr = vendara::printing;

// Runs printer and drawer command lines inside the test process and checks the exit code, the text
// left in out or err, and the bytes that reach a loopback printer. Each test gets its own program
// folder: write_settings puts settings.json there, and run passes the same folder on through
// options. The listener stores a job only once its connection ends, so tests collect jobs with
// wait_jobs and decode them with read_escpos.
class PrinterCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppLogger::set_console(false);
        options.program_dir = program.path();
        options.secrets = std::make_shared<NullCredentialStore>();
        options.optimize_database = false;
    }
    void write_settings(const nlohmann::json& j) { SettingsFile(program.path() / "settings.json").save(j); }
    // Both streams are emptied first, so out and err hold the last command's output alone; check
    // them before the next run.
    int run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        return devices::run_printer_command(args, out, err, options);
    }

    // Declaration order matters: env reads appdata's path, so appdata must be built before it, and
    // it outlives env on the way down.
    TempDir appdata, program;
    ScopedEnv env{"LOCALAPPDATA", appdata.path().string()};
    StartOptions options;
    std::ostringstream out, err;
    LoopbackPrinter printer;
};

TEST_F(PrinterCommandsTest, TestPageTakesTheOptionsOverTheSettings) {
    pr::ReceiptPrinterSettings s;
    s.mode = pr::ReceiptMode::EscPos;
    s.uri = printer.uri();
    s.paper_mm = 80;
    write_settings({{"impresora_tickets", pr::receipt_printer_settings_to_json(s)}});

    // From the settings: 48 columns, PC858.
    ASSERT_EQ(run({"printer", "test"}), 0) << err.str();
    EXPECT_NE(out.str().find("Prueba de impresión enviada a " + printer.uri() + " (80 mm, cp858)"), std::string::npos);
    // The options win: 32 columns, PC850.
    ASSERT_EQ(run({"printer", "test", "--width", "58", "--codepage", "cp850"}), 0) << err.str();
    // The commands run one after the other and a single thread serves connections in turn, so
    // jobs[0] is the 80 mm page and jobs[1] the 58 mm one.
    auto jobs = printer.wait_jobs(2);
    ASSERT_EQ(jobs.size(), 2u);
    const EscPosReading wide = read_escpos(jobs[0]);
    const EscPosReading narrow = read_escpos(jobs[1]);
    for (const EscPosReading* r : {&wide, &narrow}) {
        EXPECT_NE(r->text().find("Prueba de impresión"), std::string::npos) << r->text();
        EXPECT_NE(r->text().find("ñ"), std::string::npos);
    }
    // size() counts UTF-8 bytes, so it equals columns only while the last printed line is plain
    // ASCII.
    EXPECT_EQ(wide.lines.back().size(), 48u);
    EXPECT_EQ(narrow.lines.back().size(), 32u);
    // Comparing the whole vector also proves that each job selects its table exactly once: 19 for
    // PC858, 2 for PC850.
    EXPECT_EQ(wide.code_pages, std::vector<int>{19});
    EXPECT_EQ(narrow.code_pages, std::vector<int>{2});
}

TEST_F(PrinterCommandsTest, DrawerOpenAndReprintThroughTheUri) {
    // The store of this program folder, with one sale in it.
    std::string code;
    {
        // The context lives only in this block, so it is gone before the commands work on the same
        // folder; only the ticket code leaves it.
        auto ctx = AppContext::start(options);
        const int64_t pid = [&] {
            auto c = ctx->db->get_connection();
            int64_t id = c.execute("INSERT INTO producto (producto_codigo, producto_nombre, producto_precio_venta_1, "
                                   "producto_stock_total) VALUES ('P1', 'Pan de jamón', 12.5, 5)")
                             .lastrowid();
            // Without the commit the product row would be rolled back with the connection, and the
            // sale below would have no product to refer to.
            c.commit();
            return id;
        }();
        SaleData sale;
        sale.usuario_id = 1;
        sale.total = 12.5;
        sale.items = {SaleLine{pid, "Pan de jamón", 12.5, 1}};
        auto r = ctx->db->process_sale(sale);
        ASSERT_TRUE(r.ok) << r.message;
        code = r.value.codigo;
    }
    ASSERT_EQ(run({"drawer", "open", "--uri", printer.uri()}), 0) << err.str();
    ASSERT_EQ(run({"printer", "reprint", code, "--uri", printer.uri()}), 0) << err.str();
    EXPECT_NE(out.str().find("Copia del ticket " + code), std::string::npos);
    auto jobs = printer.wait_jobs(2);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(read_escpos(jobs[0]).drawer_pulses, 1);
    const EscPosReading copy = read_escpos(jobs[1]);
    EXPECT_NE(copy.text().find("COPIA"), std::string::npos);
    EXPECT_NE(copy.text().find("TICKET: " + code), std::string::npos);
    EXPECT_NE(copy.text().find("Pan de jamón"), std::string::npos);
    EXPECT_EQ(copy.drawer_pulses, 0) << "a reprint never opens the drawer";

    // A well-formed command that fails returns 1; wrong command lines return 2.
    EXPECT_EQ(run({"printer", "reprint", "V-NO-EXISTE", "--uri", printer.uri()}), 1);
    EXPECT_NE(err.str().find("No existe la venta V-NO-EXISTE"), std::string::npos);
}

TEST_F(PrinterCommandsTest, WrongCommandLinesAndAbsentPrinters) {
    // Rows that need an address to get as far as their own mistake pass a dummy one on port 9. The
    // bare "printer test" row passes none and relies on this test never writing settings.
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* says;
    } cases[] = {
        {{"printer"}, 2, "Uso:"},
        {{"printer", "imprimir"}, 2, "Uso:"},
        {{"printer", "test", "--width", "76", "--uri", "tcp://127.0.0.1:9"}, 2, "Ancho no válido: 76"},
        {{"printer", "test", "--codepage", "utf8", "--uri", "tcp://127.0.0.1:9"}, 2, "Tabla de caracteres no válida"},
        {{"printer", "test", "--uri"}, 2, "Falta el valor de --uri"},
        {{"printer", "test", "--color", "rojo"}, 2, "Opción desconocida: --color"},
        {{"printer", "test", "--uri", "usb:lp0"}, 2, "Dirección de impresora desconocida"},
        {{"printer", "test"}, 2, "No hay impresora de tickets configurada"},
        {{"drawer", "open", "extra", "--uri", "tcp://127.0.0.1:9"}, 2, "Uso:"},
        {{"printer", "reprint", "--uri", "tcp://127.0.0.1:9"}, 2, "Uso:"},
        {{"drawer", "open", "--uri", "tcp://127.0.0.1:" + std::to_string(LoopbackPrinter::refused_port())}, 1,
         "la impresora rechazó la conexión"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        EXPECT_EQ(run(c.args), c.code) << line;
        EXPECT_NE(err.str().find(c.says), std::string::npos) << line << "\n" << err.str();
    }
    // jobs() takes a snapshot; wait_jobs(1) would sit out its full minute here, since no job is
    // expected.
    EXPECT_TRUE(printer.jobs().empty());
    EXPECT_TRUE(devices::is_printer_command({"drawer", "open"}));
    EXPECT_FALSE(devices::is_printer_command({"fiscal", "status"}));
}

}  // namespace
}  // namespace vendara::test
