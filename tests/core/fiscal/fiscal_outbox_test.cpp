// The fiscal outbox through the facade, on both engines: a stored sale's invoice goes to a
// simulated machine on a pseudo-terminal and its number comes back onto the sale; every fault
// leaves the sale stored and the document waiting with its reason; nothing prints twice.
#include <gtest/gtest.h>

#include "core/stores/store_fixture.h"
#include "db/schema.h"
#include "fiscal/fiscal_driver.h"
#include "support/hka_simulator.h"
#include "support/pnp_simulator.h"

using namespace vendara;
using namespace vendara::test;

namespace {
// Short waits matter here as well, since the silent machine case uses up every attempt before the
// document is marked as failed.
fiscal::Timing quick() {
    fiscal::Timing t;
    t.answer_ms = 250;
    t.byte_ms = 100;
    t.keep_alive_ms = 300;
    t.retries = 2;
    return t;
}
int count_kind(const std::vector<SimPrinted>& p, const std::string& kind) {
    int n = 0;
    for (const auto& d : p) n += d.kind == kind;
    return n;
}
}  // namespace

// Every test starts with a store configured for a simulated HKA machine, a rate of 50 Bs/$ and an
// open cash session. Tests can print in two ways: with the fixture's driver, which has the short
// waits, or with no driver, in which case the facade works from the stored settings.
class FiscalOutboxTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // A skip or fatal failure in the base SetUp() only returns from that function, so it has
        // to be checked here before db is used. TearDown() still runs afterwards, and resetting
        // the empty pointers does no harm.
        if (IsSkipped() || HasFatalFailure()) return;
        sim = std::make_unique<HkaSimulator>();
        sim->start_numbers_at(1324, 42);
        fiscal::FiscalSettings s;
        s.protocol = fiscal::Protocol::Hka;
        s.port = sim->slave_path();
        // Must be stored before any sale: process_sale() leaves a fiscal document waiting only
        // when a machine is configured, as the test without a machine shows.
        db->set_fiscal_settings(s);
        port_line = fiscal::open_serial(s.serial());
        driver = fiscal::make_driver(s, *port_line, quick());
        db->update_tasa_dolar(50);
        sid = open_session();
    }
    void TearDown() override {
        // The driver refers to the line and the line is open on the simulator's pseudo-terminal,
        // so they are released in that order, before the base closes the store.
        driver.reset();
        port_line.reset();
        sim.reset();
        StoreTest::TearDown();
    }
    int64_t method_id(const std::string& name) {
        return scalar("SELECT metodo_pago_id FROM metodo_pago WHERE metodo_pago_nombre = %s", {name}).as_int();
    }
    // Flour (exento) and soda, paid with bolívar notes and a dollar note.
    int64_t harina = 0, refresco = 0;
    // Sells two flours at $1.00 and two sodas at $2.50, $7.00 in all. The payments cover it
    // exactly: Bs 100 is $2.00 at 50 Bs/$, plus the $5 note. Returns the sale code, which the
    // other helpers use to find the sale and its documents.
    std::string sell() {
        if (!harina) {
            harina = product("Harina", 100, 1.0);
            // Marks the flour as exempt directly in the table, so one sale reaches the machine
            // with both an untaxed line and one at the general rate.
            exec("UPDATE producto SET exento_iva = 1, producto_impuesto = 'E' WHERE producto_id = %s", {harina});
            refresco = product("Refresco", 100, 2.5);
        }
        SaleData s = sale({line(harina, 2, 1.0, "Harina PAN"), line(refresco, 2, 2.5, "Refresco 2L")}, std::nullopt,
                          "Contado", sid);
        s.tasa = 50;
        s.pagos = {{method_id("Efectivo Bolívares"), "", "VES", 100, std::nullopt},
                   {method_id("Efectivo Divisa"), "", "USD", 5, std::nullopt}};
        auto r = db->process_sale(s);
        // GoogleTest's ASSERT macros only work in functions returning void, so a helper that
        // returns a value throws to stop the test.
        if (!r.ok) throw std::runtime_error(r.message);
        return r.value.codigo;
    }
    Row sale_row(const std::string& code) {
        // Reads the stored columns directly, so the checks see what was written to the sale. The
        // at(0) throws if no sale has this code.
        return db->get_raw_data("SELECT venta_fiscal_numero, venta_fiscal_serial, venta_fiscal_control, venta_estado "
                                "FROM venta WHERE venta_codigo = %s",
                                {code})
            .at(0);
    }
    // A voided sale has two documents under one code, the invoice and its credit note, so tipo
    // picks between them. Throws when there is none of that kind.
    FiscalDocumentRecord the_doc(const std::string& code, const std::string& tipo = "factura") {
        for (auto& d : db->get_fiscal_documents(code))
            if (d.tipo == tipo) return d;
        throw std::runtime_error("no fiscal document for " + code);
    }

    std::unique_ptr<HkaSimulator> sim;
    std::unique_ptr<fiscal::Transport> port_line;
    std::unique_ptr<fiscal::FiscalDriver> driver;
    int64_t sid = 0;
};

TEST_P(FiscalOutboxTest, SaleToOutboxToMachineToNumberOnTheSale) {
    const std::string code = sell();
    auto waiting = db->get_waiting_fiscal_documents();
    // sell() alone put the document in the outbox; nothing has been sent to the machine yet.
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].venta_codigo, code);
    EXPECT_EQ(waiting[0].estado, "pendiente");
    EXPECT_EQ(db->fiscal_ticket_note(code), "Factura fiscal pendiente de impresión");

    // The program's own path: the configured port, the real termios line, the facade.
    FiscalIssueReport r = db->issue_pending_fiscal_documents();
    EXPECT_EQ(r.printed, 1) << r.message;
    EXPECT_EQ(r.waiting, 0);
    auto p = sim->printed();
    ASSERT_EQ(p.size(), 1u);
    // In cents of bolívar: 2 × 1.00 × 50 × 100 = 10000.
    EXPECT_EQ(p[0].base_cents[0], 10000) << "2 × $1 of exento flour at 50 Bs/$";
    // Shelf prices hold the IVA: the machine is told each unit's base and adds the 16 % itself.
    // $5.00 of soda is base $4.31 + IVA $0.69; $2.155 a unit, Bs 107.75 at 50 Bs/$.
    EXPECT_EQ(p[0].base_cents[1], 21550) << "2 × $2.50 of soda, general rate, less its IVA";
    EXPECT_EQ(p[0].payments.front(), (std::pair<int, int64_t>{1, 10000})) << "Bs 100 in slot 1";
    EXPECT_EQ(p[0].payments.back().first, 20) << "the dollar note in the first foreign slot";
    EXPECT_GT(p[0].igtf_cents, 0);

    Row v = sale_row(code);
    // The simulator's last invoice was 1324, so this one is 1325.
    EXPECT_EQ(v["venta_fiscal_numero"].as_text(), "1325");
    EXPECT_EQ(v["venta_fiscal_serial"].as_text(), "Z1F1234567");
    // The control number is the machine's serial, a dash and the invoice number padded with zeros
    // to eight digits.
    EXPECT_EQ(v["venta_fiscal_control"].as_text(), "Z1F1234567-00001325");
    auto doc = the_doc(code);
    EXPECT_EQ(doc.estado, "impreso");
    EXPECT_EQ(doc.numero, "1325");
    EXPECT_EQ(doc.intentos, 1);
    EXPECT_EQ(db->fiscal_ticket_note(code), "Factura fiscal N° 1325 · Máquina Z1F1234567");
    EXPECT_EQ(db->get_sale_document(code)->nota_fiscal, "Factura fiscal N° 1325 · Máquina Z1F1234567");

    // Running the outbox again prints nothing.
    EXPECT_EQ(db->issue_pending_fiscal_documents().printed, 0);
    EXPECT_EQ(sim->printed().size(), 1u);
    // Enqueuing the same sale again finds the first document.
    EXPECT_EQ(db->enqueue_fiscal_document(code, fiscal::DocumentKind::Invoice).value, doc.id);
    EXPECT_EQ(db->get_fiscal_documents(code).size(), 1u);
}

TEST_P(FiscalOutboxTest, EachFaultLeavesTheSaleAndTheDocumentWaitingThenPrintsOnce) {
    struct Case {
        const char* name;
        std::function<void(HkaSimulator&)> inject;
        // Compared twice: with the message of the run and with the error stored on the document,
        // which must be the same text.
        std::string reason;
        // Runs between the failed attempt and the retry. All cases share one simulator, so a fix
        // must also leave it fit for the next case.
        std::function<void()> fix;
        int printed_by_the_fault;  // the machine printed it although the answer was lost
    };
    const Case cases[] = {
        {"paper out mid-document", [](HkaSimulator& s) { s.paper_out_after_items(1); }, "Impresora sin papel",
         [this] { sim->refill_paper(); }, 0},
        {"answer lost after the print", [](HkaSimulator& s) { s.lose_close_ack(); }, "Impresora no responde",
         [] {}, 1},
        {"machine silent", [](HkaSimulator& s) { s.busy_for(1000); }, "Impresora no responde",
         [this] { sim->busy_for(0); }, 0},
        {"Z required", [](HkaSimulator& s) { s.set_hours_since_z(25); }, "Se requiere reporte Z",
         [this] {
             // The Z goes through the facade and not straight to the driver, because its number
             // must also be recorded on the cash session.
             auto z = db->fiscal_report_z(*driver, sid);
             ASSERT_TRUE(z.ok) << z.message;
             EXPECT_EQ(db->get_session_fiscal_z(sid), z.value);
         },
         0},
    };
    // Invoices on paper once the finished cases are settled. It carries over from case to case
    // because the simulator keeps everything it printed.
    int invoices = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The sale is made before the fault is set: storing it must not depend on the state of the
        // machine.
        const std::string code = sell();
        c.inject(*sim);
        FiscalIssueReport r = db->issue_pending_fiscal_documents(*driver);
        EXPECT_EQ(r.printed, 0);
        EXPECT_EQ(r.message, c.reason);
        // Just this case's document waits, since the earlier cases each ended with theirs printed.
        EXPECT_EQ(r.waiting, 1);
        Row v = sale_row(code);
        EXPECT_EQ(v["venta_estado"].as_text(), "completada") << "the sale stays";
        EXPECT_TRUE(v["venta_fiscal_numero"].is_null());
        auto doc = the_doc(code);
        // A failed document is still part of the waiting ones, which is why the same call can pick
        // it up again below.
        EXPECT_EQ(doc.estado, "fallido");
        EXPECT_EQ(doc.ultimo_error, c.reason);
        EXPECT_EQ(count_kind(sim->printed(), "factura"), invoices + c.printed_by_the_fault);

        c.fix();
        r = db->issue_pending_fiscal_documents(*driver);
        // After a lost answer, printed is 1 although no new paper comes out: the retry recognises
        // the invoice the machine already made. In that case invoices is 1 before the fault, the
        // machine holds 2 after it, and it must still hold 2 after the retry.
        EXPECT_EQ(r.printed, 1) << r.message;
        ++invoices;
        EXPECT_EQ(count_kind(sim->printed(), "factura"), invoices) << "printed once, never twice";
        doc = the_doc(code);
        EXPECT_EQ(doc.estado, "impreso");
        EXPECT_EQ(doc.numero, std::to_string(sim->last_invoice()));
        EXPECT_EQ(sale_row(code)["venta_fiscal_numero"].as_text(), doc.numero);
    }
}

TEST_P(FiscalOutboxTest, VoidOfAPrintedSaleIssuesItsCreditNote) {
    const std::string code = sell();
    // The invoice has to be printed before the void, because only a sale with a printed invoice is
    // owed a credit note.
    ASSERT_EQ(db->issue_pending_fiscal_documents(*driver).printed, 1);
    auto inv = the_doc(code);
    Result v = void_sale(sale_id(code));
    ASSERT_TRUE(v.ok) << v.message;
    auto cn = the_doc(code, "nota_credito");
    EXPECT_EQ(cn.estado, "pendiente");
    FiscalIssueReport r = db->issue_pending_fiscal_documents(*driver);
    ASSERT_EQ(r.printed, 1) << r.message;
    auto p = sim->printed();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[1].kind, "nota_credito");
    EXPECT_EQ(p[1].ref_invoice, inv.numero);
    EXPECT_EQ(p[1].ref_serial, inv.serial);
    EXPECT_EQ(p[1].lines, 2);
    // Credit notes are numbered apart from invoices: the simulator started at 42, so the first is
    // 43.
    EXPECT_EQ(the_doc(code, "nota_credito").numero, "43");
    EXPECT_EQ(sale_row(code)["venta_fiscal_numero"].as_text(), inv.numero) << "the sale keeps its invoice";
}

TEST_P(FiscalOutboxTest, WithoutAMachineTheSaleIsStoredAsTodayAndSaysSo) {
    // Empty settings replace the ones stored by SetUp(), so the facade sees no machine even though
    // the fixture's simulator is still running.
    db->set_fiscal_settings({});
    const std::string code = sell();
    EXPECT_TRUE(db->get_fiscal_documents(code).empty());
    EXPECT_EQ(db->fiscal_ticket_note(code), "Documento no fiscal");
    EXPECT_EQ(db->get_sale_document(code)->nota_fiscal, "Documento no fiscal");
    auto r = db->issue_pending_fiscal_documents();
    EXPECT_EQ(r.message, "No hay impresora fiscal configurada");
    EXPECT_FALSE(db->fiscal_report_x().ok);
    // A void of a sale never printed fiscally owes no credit note.
    ASSERT_TRUE(void_sale(sale_id(code)).ok);
    EXPECT_TRUE(db->get_fiscal_documents(code).empty());
}

TEST_P(FiscalOutboxTest, AMissingPortIsOneSpanishLine) {
    fiscal::FiscalSettings s = db->fiscal_settings();
    s.port = "/dev/ttyNOEXISTE9";
    db->set_fiscal_settings(s);
    sell();
    // Called without a driver so that the facade itself has to open the configured port. The
    // failure must come back as a message, not as an exception.
    auto r = db->issue_pending_fiscal_documents();
    EXPECT_EQ(r.message, "No se pudo abrir el puerto /dev/ttyNOEXISTE9: no existe");
    EXPECT_EQ(db->get_waiting_fiscal_documents().size(), 1u) << "the document waits";
}

VENDARA_ENGINES(FiscalOutboxTest);

// Reuses the sale helpers of the HKA fixture. The HKA simulator is still started by SetUp(), but
// the test stores PNP settings over it and passes its own driver.
class FiscalPnpOutboxTest : public FiscalOutboxTest {};

TEST_P(FiscalPnpOutboxTest, SaleThroughAPnpMachine) {
    // Declared before the line and the driver so that it is destroyed after both.
    PnpSimulator pnp;
    fiscal::FiscalSettings s;
    s.protocol = fiscal::Protocol::Pnp;
    s.port = pnp.slave_path();
    db->set_fiscal_settings(s);
    const std::string code = sell();
    pnp.lose_close_reply();
    auto pline = fiscal::open_serial(s.serial());
    auto pdrv = fiscal::make_driver(s, *pline, quick());
    auto r = db->issue_pending_fiscal_documents(*pdrv);
    EXPECT_EQ(r.message, "Impresora no responde");
    // The line must be restored before the retry, which then has to find the invoice by the
    // machine's counter: printed is 1, yet only one document is on paper.
    pnp.line_back();
    r = db->issue_pending_fiscal_documents(*pdrv);
    EXPECT_EQ(r.printed, 1) << r.message;
    ASSERT_EQ(pnp.printed().size(), 1u);
    EXPECT_EQ(pnp.printed()[0].foreign_cents, 25000) << "the $5 note at 50 Bs/$";
    // A new PNP simulator numbers its first invoice 1.
    EXPECT_EQ(sale_row(code)["venta_fiscal_numero"].as_text(), "1");
    EXPECT_EQ(sale_row(code)["venta_fiscal_serial"].as_text(), "PNP0001234");
}

INSTANTIATE_TEST_SUITE_P(Engines, FiscalPnpOutboxTest, ::testing::Values("sqlite"), ::vendara::test::engine_name);

class FiscalSchemaUpgradeTest : public StoreTest {};

TEST_P(FiscalSchemaUpgradeTest, AStoreOfThePreviousVersionGainsTheOutbox) {
    // Takes away the outbox table and the fiscal columns, then sets the version number back, so
    // that the store looks like one from before the outbox.
    exec("DROP TABLE documento_fiscal");
    for (const char* c : {"venta_fiscal_numero", "venta_fiscal_serial", "venta_fiscal_control"})
        exec(std::string("ALTER TABLE venta DROP COLUMN ") + c);
    exec("ALTER TABLE sesion_caja DROP COLUMN sesion_fiscal_z");
    exec("PRAGMA user_version = 7");
    // The old facade is closed before the new one opens the same store; the upgrade happens while
    // make_facade() opens it.
    db.reset();
    db = make_facade(config, data_dir->path());
    // Zero rows is the expected count, but the real check is that the query runs at all: it would
    // fail if the table had not been created again. The two column queries below work the same
    // way.
    EXPECT_EQ(count("documento_fiscal"), 0);
    EXPECT_EQ(db->get_raw_data("PRAGMA user_version")[0][0].as_int(), SCHEMA_VERSION);
    EXPECT_TRUE(db->get_raw_data("SELECT venta_fiscal_numero, venta_fiscal_serial, venta_fiscal_control FROM venta").empty());
    EXPECT_TRUE(db->get_raw_data("SELECT sesion_fiscal_z FROM sesion_caja").empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, FiscalSchemaUpgradeTest, ::testing::Values("sqlite"), ::vendara::test::engine_name);
