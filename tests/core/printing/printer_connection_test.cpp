// Reaching the receipt printer: the addresses settings and the technicians' tool take, and each
// connection with something real on the other end (a loopback listener, a file, a
// pseudo-terminal), including the printer that is not there.
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "loopback_printer.h"
#include "printing/printer_connection.h"
#include "printing/receipt_printer.h"
#include "support/temp_dir.h"

namespace vendara::test {
namespace {

using namespace vendara::printing;

// Follows a printer address from its text form to the bytes delivered. The first tests parse
// addresses and turn them back into text; the next send the short job from sample() through
// send_to_printer and compare what arrives, or check the message in the returned Result. The last
// ones cover the receipt settings and the calls built on them: receipts, drawer and test page. The
// CUPS test changes an environment variable of the whole process, so it must restore it before
// other tests run.
struct UriCase {
    const char* uri;
    bool ok;
    ConnectionKind kind;
    const char* target;
    // port is compared only for Tcp rows and baud only for Serial ones; elsewhere they are filler.
    // Rows with ok false check nothing but the error text.
    int port, baud;
    const char* text_or_error;  // the address as text again, or a piece of the error
};

TEST(PrinterUri, Table) {
    const std::vector<UriCase> cases = {
        {"tcp://192.168.1.50:9100", true, ConnectionKind::Tcp, "192.168.1.50", 9100, 9600, "tcp://192.168.1.50:9100"},
        {"tcp://impresora-caja1", true, ConnectionKind::Tcp, "impresora-caja1", 9100, 9600, "tcp://impresora-caja1:9100"},
        {"TCP://10.0.0.7:9101/", true, ConnectionKind::Tcp, "10.0.0.7", 9101, 9600, "tcp://10.0.0.7:9101"},
        {"tcp://[::1]:9100", true, ConnectionKind::Tcp, "::1", 9100, 9600, "tcp://[::1]:9100"},
        {"file:/dev/usb/lp0", true, ConnectionKind::File, "/dev/usb/lp0", 9100, 9600, "file:/dev/usb/lp0"},
        {"file:///dev/usb/lp1", true, ConnectionKind::File, "/dev/usb/lp1", 9100, 9600, "file:/dev/usb/lp1"},
        {"serial:/dev/ttyUSB0?baud=19200", true, ConnectionKind::Serial, "/dev/ttyUSB0", 9100, 19200,
         "serial:/dev/ttyUSB0?baud=19200"},
        {"serial:/dev/ttyS0", true, ConnectionKind::Serial, "/dev/ttyS0", 9100, 9600, "serial:/dev/ttyS0?baud=9600"},
        {"cups:TM-T20", true, ConnectionKind::Cups, "TM-T20", 9100, 9600, "cups:TM-T20"},
        {"", false, ConnectionKind::Tcp, "", 0, 0, "No hay impresora"},
        {"tcp://", false, ConnectionKind::Tcp, "", 0, 0, "Falta el equipo"},
        {"tcp://host:0", false, ConnectionKind::Tcp, "", 0, 0, "Puerto inválido"},
        {"tcp://host:70000", false, ConnectionKind::Tcp, "", 0, 0, "Puerto inválido"},
        {"tcp://host:91a0", false, ConnectionKind::Tcp, "", 0, 0, "Puerto inválido"},
        {"serial:/dev/ttyS0?baud=12345", false, ConnectionKind::Serial, "", 0, 0, "Velocidad no admitida"},
        {"serial:/dev/ttyS0?paridad=par", false, ConnectionKind::Serial, "", 0, 0, "Opción desconocida"},
        {"serial:?baud=9600", false, ConnectionKind::Serial, "", 0, 0, "Falta el puerto"},
        {"cups:", false, ConnectionKind::Cups, "", 0, 0, "cola CUPS"},
        {"usb:lp0", false, ConnectionKind::Tcp, "", 0, 0, "use tcp://, file:, serial: o cups:"},
    };
    for (const UriCase& c : cases) {
        const ParsedAddress p = parse_printer_uri(c.uri);
        // Must be an ASSERT: the lines below dereference the address, which is empty when parsing
        // failed.
        ASSERT_EQ(p.address.has_value(), c.ok) << c.uri << ": " << p.error;
        if (c.ok) {
            EXPECT_EQ(p.address->kind, c.kind) << c.uri;
            EXPECT_EQ(p.address->target, c.target) << c.uri;
            if (c.kind == ConnectionKind::Tcp) EXPECT_EQ(p.address->port, c.port) << c.uri;
            if (c.kind == ConnectionKind::Serial) EXPECT_EQ(p.address->baud, c.baud) << c.uri;
            EXPECT_EQ(printer_uri_text(*p.address), c.text_or_error);
        } else {
            EXPECT_NE(p.error.find(c.text_or_error), std::string::npos) << c.uri << ": " << p.error;
        }
    }
}

// What the configuration's address field shows comes back as the same printer once saved; a field
// typed without a port takes the raw port.
TEST(PrinterUri, TheConfigurationFieldReadsBackAsTheSamePrinter) {
    struct FieldCase {
        ConnectionKind kind;
        const char* typed;
        int baud;
        const char* shown;
    };
    const std::vector<FieldCase> cases = {
        {ConnectionKind::Tcp, "192.168.1.60:9101", 9600, "192.168.1.60:9101"},
        {ConnectionKind::Tcp, "192.168.1.60", 9600, "192.168.1.60:9100"},
        {ConnectionKind::File, "/dev/usb/lp1", 9600, "/dev/usb/lp1"},
        {ConnectionKind::Serial, "/dev/ttyUSB0", 19200, "/dev/ttyUSB0"},
        {ConnectionKind::Cups, "Cocina", 9600, "Cocina"},
    };
    for (const FieldCase& c : cases) {
        const ParsedAddress p = parse_printer_uri(printer_uri_from_field(c.kind, c.typed, c.baud));
        ASSERT_TRUE(p.address.has_value()) << c.typed << ": " << p.error;
        EXPECT_EQ(p.address->kind, c.kind) << c.typed;
        EXPECT_EQ(printer_field_text(*p.address), c.shown);
        // The serial field shows only the device, so the speed has to be checked apart from the
        // text.
        if (c.kind == ConnectionKind::Serial) EXPECT_EQ(p.address->baud, c.baud);
    }
    EXPECT_EQ(printer_uri_from_field(ConnectionKind::Tcp, "", 9600), "");
}

// A small job with control bytes, accented letters, a drawer pulse and a cut, so a connection that
// alters bytes is caught by a plain comparison.
Bytes sample() {
    EscPosEncoder e;
    e.initialize().line("Prueba de impresión ñ").drawer_pulse().cut();
    return e.take();
}

TEST(PrinterConnection, TcpDeliversTheWholeJobAndEndsTheConnection) {
    LoopbackPrinter printer;
    const Bytes job = sample();
    // The parsed temporary lives until the end of the full expression, so the address stays valid
    // throughout the call.
    Result r = send_to_printer(*parse_printer_uri(printer.uri()).address, job);
    ASSERT_TRUE(r.ok) << r.message;
    // The job appears only after the sender closes. A connection left open would use up the minute
    // and fail the size check below.
    auto jobs = printer.wait_jobs(1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0], job);
    // A bigger job than one socket buffer arrives whole too.
    Bytes big;
    // The text alone is 21 characters, so 3000 copies exceed 63,000 bytes, while the printer reads
    // at most 4096 at a time.
    for (int i = 0; i < 3000; ++i) big.insert(big.end(), job.begin(), job.end());
    ASSERT_TRUE(send_to_printer(*parse_printer_uri(printer.uri()).address, big).ok);
    jobs = printer.wait_jobs(2);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[1], big);
}

TEST(PrinterConnection, APrinterThatIsNotThereIsSaidInSpanish) {
    TempDir tmp;
    struct Case {
        std::string uri;
        std::string says;
    } cases[] = {
        {"tcp://127.0.0.1:" + std::to_string(LoopbackPrinter::refused_port()), "la impresora rechazó la conexión"},
        {"tcp://nadie.invalid:9100", "no se encontró el equipo «nadie.invalid»"},
        {"file:/dev/usb/lp-que-no-existe", "el dispositivo no existe"},
        {"file:" + (tmp.path() / "no" / "carpeta").string(), "el dispositivo no existe"},
        {"serial:" + (tmp.path() / "ttyFALTA").string() + "?baud=9600", "el dispositivo no existe"},
        {"serial:" + (tmp.path() / "plain").string(), "no es un puerto serie"},
    };
    // The table above holds only path strings, so creating the file here is early enough. It
    // exists but is no terminal, which gives a different message from the missing ttyFALTA.
    std::ofstream(tmp.path() / "plain") << "x";
    // The "no/carpeta" row fails because its parent folder is missing; a new file in an existing
    // folder is created, as the next test shows. Names under .invalid are reserved and never
    // resolve.
    for (const Case& c : cases) {
        const ParsedAddress p = parse_printer_uri(c.uri);
        // The address itself must parse, so that the failure below comes from sending and not from
        // a bad URI.
        ASSERT_TRUE(p.address) << c.uri;
        Result r = send_to_printer(*p.address, sample());
        EXPECT_FALSE(r.ok) << c.uri;
        // rfind with position 0 tries only the start of the string, so this is a "starts with"
        // test.
        EXPECT_EQ(r.message.rfind("No se pudo imprimir en la impresora de tickets (", 0), 0u) << r.message;
        EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
    }
}

TEST(PrinterConnection, FileAppendsAndADeviceIsNeverCreated) {
    TempDir tmp;
    const auto file = tmp.path() / "lp0.bin";
    const Bytes job = sample();
    ASSERT_TRUE(send_to_printer(*parse_printer_uri("file:" + file.string()).address, job).ok);
    // The first send creates the file; the second must add to it, so the content is the job twice
    // over.
    ASSERT_TRUE(send_to_printer(*parse_printer_uri("file:" + file.string()).address, job).ok);
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    Bytes got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Bytes twice = job;
    twice.insert(twice.end(), job.begin(), job.end());
    EXPECT_EQ(got, twice);
    EXPECT_FALSE(std::filesystem::exists("/dev/usb/lp-que-no-existe"));
}

TEST(PrinterConnection, SerialSetsTheSpeedAndRawMode) {
    int master = -1, slave = -1;
    char name[256] = {};
    // openpty writes the slave's path into name without being told its size, so the buffer must be
    // roomy. The slave stays open here to read its settings later and to keep the master readable
    // after the sender closes its end.
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    const Bytes job = sample();  // holds 0x0A and 0x1B: raw mode must pass them untouched
    // Nothing reads the master until this returns, so the job has to fit in the terminal's buffer;
    // keep it small.
    Result r = send_to_printer(*parse_printer_uri(std::string("serial:") + name + "?baud=19200").address, job);
    ASSERT_TRUE(r.ok) << r.message;
    termios tio{};
    ASSERT_EQ(::tcgetattr(slave, &tio), 0);
    EXPECT_EQ(::cfgetospeed(&tio), B19200);
    // Eight data bits are needed because the accented letters are encoded above 0x7F.
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    // With output processing on, a terminal may turn each LF into CR LF and so alter the job.
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    // The 16 spare bytes leave room for surplus output, so an added byte shows up as a mismatch
    // instead of being cut off.
    Bytes got(job.size() + 16);
    std::size_t have = 0;
    // One read may return only part of the job, so reading goes on until the expected length is
    // there.
    while (have < job.size()) {
        ssize_t n = ::read(master, got.data() + have, got.size() - have);
        ASSERT_GT(n, 0);
        have += static_cast<std::size_t>(n);
    }
    got.resize(have);
    EXPECT_EQ(got, job);
    ::close(slave);
    ::close(master);
}

TEST(PrinterConnection, CupsWithoutAServerFailsWithItsReason) {
    // No CUPS scheduler answers on this machine's default socket in the test run.
    const std::string saved = getenv("CUPS_SERVER") ? getenv("CUPS_SERVER") : "";
    ::setenv("CUPS_SERVER", ("127.0.0.1:" + std::to_string(LoopbackPrinter::refused_port())).c_str(), 1);
    Result r = send_to_printer(*parse_printer_uri("cups:NO_EXISTE").address, sample());
    // saved is a copy because setenv may invalidate the pointer getenv returned. An empty value is
    // treated like an unset one.
    if (saved.empty()) ::unsetenv("CUPS_SERVER");
    else ::setenv("CUPS_SERVER", saved.c_str(), 1);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("(cups:NO_EXISTE): CUPS: "), std::string::npos) << r.message;
}

TEST(ReceiptPrinterSettings, ReadWithDefaultsAndWrittenBack) {
    // An object without the "impresora_tickets" key must give the defaults, with PDF as the mode.
    ReceiptPrinterSettings d = receipt_printer_settings_from_json(nlohmann::json::object());
    EXPECT_EQ(d.mode, ReceiptMode::Pdf);
    EXPECT_EQ(d.paper_mm, 80);
    EXPECT_EQ(d.code_page, CodePage::PC858);
    EXPECT_EQ(d.copies, 1);
    EXPECT_TRUE(d.open_drawer_on_cash);
    // The fields tested for defaults above get different values here, so one lost while writing or
    // reading would fall back and be noticed.
    ReceiptPrinterSettings s;
    s.mode = ReceiptMode::EscPos;
    s.uri = "serial:/dev/ttyS0?baud=19200";
    s.paper_mm = 58;
    s.code_page = CodePage::WPC1252;
    s.copies = 2;
    s.open_drawer_on_cash = false;
    s.qr = true;
    nlohmann::json j = {{"impresora_tickets", receipt_printer_settings_to_json(s)}};
    ReceiptPrinterSettings back = receipt_printer_settings_from_json(j);
    EXPECT_EQ(back.mode, s.mode);
    EXPECT_EQ(back.uri, s.uri);
    EXPECT_EQ(back.paper_mm, 58);
    EXPECT_EQ(back.code_page, CodePage::WPC1252);
    EXPECT_EQ(back.copies, 2);
    EXPECT_FALSE(back.open_drawer_on_cash);
    EXPECT_TRUE(back.qr);
    // Nonsense in the file falls back, never breaks the till.
    nlohmann::json bad = {{"impresora_tickets", {{"modo", 3}, {"copias", 99}, {"tabla", "utf8"}, {"ancho_mm", "x"}}}};
    // Wrong types and unknown names give the default, but a number out of range is clamped: 99
    // copies become 5, not 1.
    ReceiptPrinterSettings b = receipt_printer_settings_from_json(bad);
    EXPECT_EQ(b.mode, ReceiptMode::Pdf);
    EXPECT_EQ(b.copies, 5);
    EXPECT_EQ(b.code_page, CodePage::PC858);
    EXPECT_EQ(b.paper_mm, 80);
}

TEST(ReceiptPrinter, CopiesGoInOneJobAndTheDrawerOpensOnce) {
    LoopbackPrinter printer;
    ReceiptPrinterSettings s;
    s.mode = ReceiptMode::EscPos;
    s.uri = printer.uri();
    s.copies = 2;
    TicketData t;
    t.venta_codigo = "V-1";
    t.items = {DocumentLine{Value(int64_t(1)), "Pan", 1.0}};
    t.total = 1;
    t.pagos = {TicketTender{"Efectivo Divisa", "USD", 1.0}};
    ASSERT_TRUE(takes_cash(t));
    ASSERT_TRUE(print_receipt(s, t, true, std::chrono::system_clock::now()).ok);
    ASSERT_TRUE(open_drawer(s).ok);
    ASSERT_TRUE(print_test_page(s, BusinessConfig{"Bodega", "J-1", "", ""}, std::chrono::system_clock::now()).ok);
    // Three calls make three connections, kept in call order: receipt, drawer, test page.
    auto jobs = printer.wait_jobs(3);
    ASSERT_EQ(jobs.size(), 3u);
    const std::string first(jobs[0].begin(), jobs[0].end());
    std::size_t cuts = 0, pulses = 0;
    // Scans raw bytes for GS V and ESC p. The bound still reaches a four-byte cut command at the
    // very end of the job, which starts at size - 4.
    for (std::size_t i = 0; i + 3 < jobs[0].size(); ++i) {
        cuts += jobs[0][i] == 0x1D && jobs[0][i + 1] == 'V';
        pulses += jobs[0][i] == 0x1B && jobs[0][i + 1] == 'p';
    }
    // Two copies mean two cuts within one job, while the drawer pulse is not repeated per copy.
    EXPECT_EQ(cuts, 2u);
    EXPECT_EQ(pulses, 1u);
    // The exact bytes: ESC @ to initialize, then ESC p with its three arguments, with no text and
    // no cut.
    EXPECT_EQ(jobs[1], (Bytes{0x1B, 0x40, 0x1B, 0x70, 0, 25, 250}));
    const std::string test_page(jobs[2].begin(), jobs[2].end());
    // This source is UTF-8, where ó takes two bytes, so the single printer byte is written as an
    // escape. The escape ends at n because n is not a hex digit.
    EXPECT_NE(test_page.find("Prueba de impresi\xA2n"), std::string::npos);  // ó in PC858
    EXPECT_NE(test_page.find('\xA4'), std::string::npos);                    // ñ in PC858
    // A reprint is one copy, whatever the setting.
    t.copia = true;
    ASSERT_TRUE(print_receipt(s, t, false, std::chrono::system_clock::now()).ok);
    // The printer keeps earlier jobs, so the reprint is the fourth one, jobs[3]. The copies
    // setting is still 2 at this point.
    jobs = printer.wait_jobs(4);
    std::size_t reprint_cuts = 0;
    for (std::size_t i = 0; i + 1 < jobs[3].size(); ++i) reprint_cuts += jobs[3][i] == 0x1D && jobs[3][i + 1] == 'V';
    EXPECT_EQ(reprint_cuts, 1u);
    // Without an address nothing is sent and the message says where to set one.
    s.uri.clear();
    // The mode is still EscPos, so the empty address alone makes this fail, and it does so through
    // the Result.
    Result none = open_drawer(s);
    EXPECT_FALSE(none.ok);
    EXPECT_NE(none.message.find("Impresora de Tickets"), std::string::npos);
}

}  // namespace
}  // namespace vendara::test
