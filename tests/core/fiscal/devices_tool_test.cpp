// build/vendara-devices fiscal …, run as a technician runs it, against a simulated machine on a
// pseudo-terminal and a store made by the program.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "app_context.h"
#include "settings/settings_file.h"
#include "support/hka_simulator.h"
#include "support/temp_dir.h"
#include "util/log.h"

using namespace vendara;
using namespace vendara::test;

namespace {

struct ToolRun {
    // Stays -1 unless the command ended normally, so it cannot be mistaken for one of the tool's
    // exit codes.
    int rc = -1;
    std::string out, err;
};

// A file that cannot be opened gives an empty string, not an error, so a missing output shows up
// as a failed text comparison in the caller.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs the tool to its end and returns its exit code and both output streams. args and the scratch
// path reach the shell unquoted, so they must hold no spaces or shell characters beyond the blanks
// that separate the arguments. Each call overwrites out.txt and err.txt, which is why they are
// read before returning.
ToolRun devices(const std::string& args, const std::filesystem::path& scratch) {
    // The tool is built beside the test programs.
    std::string tool = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "vendara-devices").string();
    auto out = scratch / "out.txt", err = scratch / "err.txt";
    std::string cmd = tool + " " + args + " >" + out.string() + " 2>" + err.string();
    int status = std::system(cmd.c_str());
    ToolRun r;
    // std::system returns a wait status, not the exit code: on Linux, code 3 arrives as 0x0300 and
    // has to be unpacked first.
    r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

}  // namespace

TEST(DevicesTool, FiscalStatusReportsAndFailures) {
    HkaSimulator sim;
    // Sets the last numbers already used, invoice first and credit note second. The status command
    // shows them padded to eight digits, so 1324 becomes 00001324.
    sim.start_numbers_at(1324, 42);
    TempDir scratch;
    // The program directory is the scratch one, where this test saves no settings, so protocol and
    // port come from the command line alone.
    const std::string port = "--protocol hka --port " + sim.slave_path() + " --program-dir " + scratch.path().string();

    ToolRun st = devices("fiscal status " + port, scratch.path());
    EXPECT_EQ(st.rc, 0) << st.err;
    EXPECT_NE(st.out.find("Serial: Z1F1234567"), std::string::npos) << st.out;
    EXPECT_NE(st.out.find("Última factura: 00001324"), std::string::npos) << st.out;
    EXPECT_NE(st.out.find("Última nota de crédito: 00000042"), std::string::npos) << st.out;

    ToolRun x = devices("fiscal x-report " + port, scratch.path());
    EXPECT_EQ(x.rc, 0) << x.err;
    ToolRun z = devices("fiscal z-report " + port, scratch.path());
    EXPECT_EQ(z.rc, 0) << z.err;
    EXPECT_EQ(z.out, "Reporte Z N° 1 emitido\n");
    // Two, not three: asking for the status prints nothing on the machine.
    ASSERT_EQ(sim.printed().size(), 2u);
    EXPECT_EQ(sim.printed()[0].kind, "X");
    EXPECT_EQ(sim.printed()[1].kind, "Z");

    struct Bad {
        std::string args;
        // 2 is for arguments the tool does not understand, 3 for a machine that cannot be opened
        // or is not configured.
        int rc;
        std::string line;
    };
    const Bad bad[] = {
        {"fiscal status --protocol hka --port /dev/ttyNOEXISTE9 --program-dir " + scratch.path().string(), 3,
         "No se pudo abrir el puerto /dev/ttyNOEXISTE9: no existe\n"},
        {"fiscal imprimir " + port, 2, "Acción desconocida: use status, x-report, z-report o issue-pending\n"},
        {"fiscal status --protocol epson --port /dev/null --program-dir " + scratch.path().string(), 2,
         "Protocolo desconocido: epson\n"},
        {"fiscal status --program-dir " + scratch.path().string(), 3,
         "No hay impresora fiscal configurada (use --protocol)\n"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.args);
        ToolRun r = devices(b.args, scratch.path());
        EXPECT_EQ(r.rc, b.rc);
        // Compares the whole of stderr, so an extra log line would fail here as much as a wrong
        // message.
        EXPECT_EQ(r.err, b.line) << "one Spanish line";
    }
    EXPECT_EQ(sim.printed().size(), 2u) << "no failure printed anything";
}

TEST(DevicesTool, IssuePendingIssuesTheProgramsOutboxFromItsSettings) {
    AppLogger::set_console(false);
    HkaSimulator sim;
    sim.start_numbers_at(1324, 42);
    TempDir dir;
    const auto data = dir.path() / "datos";
    // With protocol and port saved here, the tool can be run below with nothing but the program
    // directory.
    SettingsFile(dir.path() / "settings.json")
        .save({{"data_dir", data.string()}, {"fiscal", {{"protocol", "hka"}, {"port", sim.slave_path()}}}});
    // The only thing kept from the block below; its context and connection are out of scope before
    // the tool is run on the same store.
    std::string code;
    {
        StartOptions so;
        so.program_dir = dir.path();
        so.secrets = std::make_shared<NullCredentialStore>();
        so.optimize_database = false;
        auto ctx = AppContext::start(so);
        ASSERT_TRUE(ctx->db->fiscal_enabled()) << "the program reads its machine from settings.json";
        auto conn = ctx->db->get_connection();
        int64_t pid = conn.execute("INSERT INTO producto (producto_codigo, producto_nombre, producto_precio_venta_1, "
                                   "producto_stock_total) VALUES ('P1', 'Pan canilla', 1.5, 50)")
                          .lastrowid();
        // Without the commit the new product would not be visible to other connections to the
        // database.
        conn.commit();
        ctx->db->update_tasa_dolar(40);
        SaleData s;
        s.usuario_id = 1;
        s.items = {{pid, "Pan canilla", 1.5, 2, 50, "Unidad"}};
        s.total = 3;
        s.tasa = 40;
        auto r = ctx->db->process_sale(s);
        ASSERT_TRUE(r.ok) << r.message;
        code = r.value.codigo;
        // The sale succeeds without being printed: its fiscal document is left waiting, and this
        // is what the tool must find.
        ASSERT_EQ(ctx->db->get_waiting_fiscal_documents().size(), 1u);
    }
    ToolRun r = devices("fiscal issue-pending --program-dir " + dir.path().string(), dir.path());
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.out.find("Documentos impresos: 1; en espera: 0"), std::string::npos) << r.out;
    ASSERT_EQ(sim.printed().size(), 1u);
    // $3.00 with its IVA is base $2.59: $1.295 a unit, Bs 51.80 at 40 Bs/$.
    EXPECT_EQ(sim.printed()[0].base_cents[1], 10360) << "2 × $1.50 at 40 Bs/$, less its IVA";

    StartOptions so;
    so.program_dir = dir.path();
    so.secrets = std::make_shared<NullCredentialStore>();
    so.optimize_database = false;
    // A fresh context reads what the tool, a separate process, wrote to the store.
    auto ctx = AppContext::start(so);
    auto row = ctx->db->get_raw_data("SELECT venta_fiscal_numero FROM venta WHERE venta_codigo = %s", {code});
    ASSERT_EQ(row.size(), 1u);
    // The machine's last invoice was 1324, so this one is 1325, saved with the sale without the
    // leading zeros.
    EXPECT_EQ(row[0][0].as_text(), "1325");
    // Once issued, the document no longer waits, so a second run succeeds and leaves the count of
    // printed documents at one.
    ToolRun again = devices("fiscal issue-pending --program-dir " + dir.path().string(), dir.path());
    EXPECT_EQ(again.rc, 0);
    EXPECT_EQ(sim.printed().size(), 1u) << "nothing twice";
}
