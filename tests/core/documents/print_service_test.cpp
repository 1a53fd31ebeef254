/*
 * Checks what must hold for documents of every kind: where the file lands, what the job and the
 * callback report, what is logged, and that a failure leaves nothing on disk. every_kind()
 * supplies one small call per kind, and the tests loop over it, so a new kind is covered by adding
 * a row there. A job's get() gives its own result, while finished() holds what the callback
 * received and is read after wait_idle().
 */
#include <functional>
#include <memory>

#include "document_reading.h"
#include "util/strings.h"

namespace vendara::test {
namespace {

using PrintServiceTest = DocumentTest;

// One call per kind of document, for tests that must hold for every one of them.
struct Kind {
    const char* name;
    DocumentKind kind;
    // Takes the service as a parameter, so the table holds no reference to a fixture and can be
    // built outside a test.
    std::function<DocumentJob(PrintService&)> start;
    // The text the log puts before the result's error message when this kind fails.
    const char* error_prefix;
};
// The pre-bill and the kitchen ticket come from the same method and share an error prefix; only
// the final bool and the resulting kind differ. The vector is built anew on each call, always in
// the same order, so an index into one call's result fits another's.
std::vector<Kind> every_kind() {
    return {
        {"ticket", DocumentKind::Ticket,
         [](PrintService& p) { return p.generate_ticket("V-20260305140709", {line(1, "Pan", 1.0)}, 1.0, "Ana"); },
         "Error PDF: "},
        {"precuenta", DocumentKind::Precuenta,
         [](PrintService& p) { return p.generate_precuenta("Mesa 1", {line(1, "Sopa", 3.0)}, 3.0); },
         "Error Impresión Restaurante: "},
        {"comanda", DocumentKind::Comanda,
         [](PrintService& p) { return p.generate_precuenta("Mesa 1", {line(1, "Sopa", 3.0)}, 0, true); },
         "Error Impresión Restaurante: "},
        {"cierre", DocumentKind::CierreCaja,
         [](PrintService& p) {
             return p.generate_cashier_closure_report({1, "Ana", "2026-03-05 08:00:00", 10, 10, 10});
         },
         "Error Reporte Cierre: "},
        {"reporte", DocumentKind::ReporteVentas,
         [](PrintService& p) {
             return p.generate_sales_report({{"V-1", "2026-03-05 08:00:00", "Ana", 1.0, 36.5, "Contado"}});
         },
         "Error exportando reporte: "},
        {"excel", DocumentKind::ReporteExcel,
         [](PrintService& p) {
             return p.export_sales_to_excel({{"V-1", "2026-03-05 08:00:00", "Ana", 1.0, 36.5, "Contado", 36.5}});
         },
         "Error exportando Excel: "},
    };
}

TEST_F(PrintServiceTest, DocumentRootIsOnTheProfileDesktop) {
    EXPECT_EQ(document_root(), root());
}

TEST_F(PrintServiceTest, EveryDocumentReportsItsFileToTheCallbackAndLandsUnderTheRoot) {
    std::vector<DocumentJob> jobs;
    for (const Kind& k : every_kind()) jobs.push_back(k.start(printer_));
    printer_.wait_idle();

    std::vector<DocumentResult> done = finished();
    ASSERT_EQ(done.size(), jobs.size()) << "wait_idle returns after every callback";
    for (size_t i = 0; i < jobs.size(); ++i) {
        // The vector is a temporary, but name points to a string literal and so stays valid for
        // the trace.
        SCOPED_TRACE(every_kind()[i].name);
        DocumentResult r = jobs[i].get();
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.kind, every_kind()[i].kind);
        EXPECT_TRUE(fs::is_regular_file(r.path));
        // rfind with position 0 can only match at the start, so this means "begins with". The
        // added slash keeps a sibling folder whose name merely starts like the root from passing.
        EXPECT_EQ(r.path.string().rfind(root().string() + "/", 0), 0u) << r.path;
        bool reported = false;
        // Looks through all the callback results instead of using index i, because the jobs need
        // not finish in the order they were started.
        for (const DocumentResult& d : done) reported = reported || (d.kind == r.kind && d.path == r.path && d.ok);
        EXPECT_TRUE(reported);
    }
    for (const fs::path& f : files_below(tmp_.path() / "perfil"))
        EXPECT_EQ(f.filename().string().find(".part"), std::string::npos) << "temporary file left: " << f;
}

TEST_F(PrintServiceTest, AFolderThatCannotBeCreatedFailsEveryDocumentAndTellsTheCallback) {
    fs::create_directories(root().parent_path());
    // With a regular file at the root's own path, no folder can be created below it, so each kind
    // fails at its first step. The parent has to exist before the file can be written.
    write_text(root(), "a file where the document folder should be");

    for (const Kind& k : every_kind()) {
        SCOPED_TRACE(k.name);
        DocumentResult r = k.start(printer_).get();
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.kind, k.kind);
        EXPECT_FALSE(r.error.empty());
        // The log is read straight after get(), so the error must already be logged when the
        // result is handed over, with the same text as r.error.
        EXPECT_NE(log_text().find(std::string("[ERROR] ROV_Ivo.PrintService: ") + k.error_prefix + r.error),
                  std::string::npos)
            << log_text();
    }
    printer_.wait_idle();
    std::vector<DocumentResult> done = finished();
    EXPECT_EQ(done.size(), every_kind().size());
    for (const DocumentResult& d : done) EXPECT_FALSE(d.ok);
    // The log lies in tmp_ / "Logs", outside the profile, so its entries do not add to this count.
    EXPECT_EQ(files_below(tmp_.path() / "perfil").size(), 1u) << "only the blocking file";
}

TEST_F(PrintServiceTest, AFailureAfterWritingLeavesNoFileBehind) {
    // The ticket's final name is taken by a folder, so the rename into place fails once
    // the temporary file is complete.
    fs::path tickets = root() / "Ventas" / "2026" / "03" / "05" / "Tickets";
    // Creating "dentro" as well makes the ticket's name a folder that is not empty, which a file
    // cannot replace. The folders stay, and the last check still expects an empty list because
    // files_below counts files only.
    fs::create_directories(tickets / "Ticket_V-20260305140709.pdf" / "dentro");
    DocumentResult r =
        printer_.generate_ticket("V-20260305140709", {line(1, "Pan", 1.0)}, 1.0, "Ana").get();
    EXPECT_FALSE(r.ok);
    EXPECT_NE(log_text().find("Error PDF: " + r.error), std::string::npos);
    EXPECT_TRUE(files_below(root()).empty()) << "the temporary file is removed";
}

TEST_F(PrintServiceTest, AMalformedLineFailsTheDocument) {
    // A quantity that is text, or a default Value, must not throw out of the generate call. It
    // comes back as a failed result whose error names the field.
    struct Case {
        const char* what;
        std::function<DocumentJob()> start;
    } cases[] = {
        {"ticket", [&] { return printer_.generate_ticket("V-1", {line("dos", "Pan", 1.0)}, 2.0, "Ana"); }},
        {"precuenta", [&] { return printer_.generate_precuenta("Mesa 1", {line(Value(), "Sopa", 3.0)}, 3.0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocumentResult r = c.start().get();
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("cantidad"), std::string::npos) << r.error;
    }
    EXPECT_TRUE(files_below(root()).empty());
}

TEST_F(PrintServiceTest, NamesTypedByUsersStayPlainFilesInsideTheirFolder) {
    const std::string long_name(300, 'x');
    // Covers parent steps, both kinds of slash, an absolute path, device names Windows reserves,
    // an empty name, control characters, a character outside the basic plane and a name far above
    // the length limit.
    const std::vector<std::string> names = {"../x", "A/B", "CON", "..", "", "a\\b", "/etc/passwd", "nul.txt",
                                            "Mesa\t4\n", "Ana 😀", long_name};
    int sec = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE("name: " + name);
        // A second for each name, 14:10:00 to 14:10:10, keeps two names that become equal once
        // cleaned from sharing a pre-bill or kitchen ticket file.
        set_at(2026, 3, 5, 14, 10, sec++);
        struct Doc {
            DocumentJob job;
            fs::path folder;
        } docs[] = {
            {printer_.generate_precuenta(name, {line(1, "Sopa", 3.0)}, 3.0), root() / "Precuentas"},
            {printer_.generate_precuenta(name, {line(1, "Sopa", 3.0)}, 0, true), root() / "Comandas"},
            {printer_.generate_cashier_closure_report({1, name, "2026-03-05 08:00:00", 0, 0, 0}),
             root() / "Cierres_Caja" / "2026" / "03"},
            {printer_.generate_ticket(name, {line(1, "Pan", 1.0)}, 1.0, name),
             root() / "Ventas" / "2026" / "03" / "05" / "Tickets"},
        };
        for (Doc& d : docs) {
            fs::path p = written(d.job);
            EXPECT_EQ(p.parent_path(), d.folder);
            // The check above compares the path as text. canonical() resolves links and ".." on
            // disk, so this one compares the real folders.
            EXPECT_EQ(fs::canonical(p).parent_path(), fs::canonical(d.folder));
            EXPECT_FALSE(fs::is_symlink(p));
            // size() counts bytes, not characters, so accents and the emoji use up more of the
            // 120.
            EXPECT_LE(p.filename().string().size(), 120u);
            EXPECT_EQ(p.extension(), ".pdf");
        }
    }
    // Nothing was written anywhere but the document folders.
    for (const fs::path& f : files_below(tmp_.path()))
        if (f.parent_path() != tmp_.path() / "Logs")
            EXPECT_EQ(f.string().rfind(root().string() + "/", 0), 0u) << f;
    EXPECT_FALSE(fs::exists(tmp_.path() / "perfil" / "Desktop" / "x"));
}

TEST_F(PrintServiceTest, JobsOutliveTheServiceAndACallbackThatThrowsDoesNotStopThem) {
    DocumentJob job;
    {
        // The service is destroyed at the closing brace while the job lives on outside. Its
        // callback throws, yet the result must still be ok, with the exception's text in the log
        // by the time get() returns.
        PrintService short_lived(Logger(), [](const DocumentResult&) { throw std::runtime_error("vista cerrada"); });
        job = short_lived.generate_ticket("V-20260305140709", {line(1, "Pan", 1.0)}, 1.0, "Ana");
    }
    DocumentResult r = job.get();
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(fs::is_regular_file(r.path));
    EXPECT_NE(log_text().find("vista cerrada"), std::string::npos);
}

}  // namespace
}  // namespace vendara::test
