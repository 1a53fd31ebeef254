// Both drivers against their simulated machines on pseudo-terminals, through the real termios
// transport: documents, reports, and every fault a shop meets, after which nothing printed twice.
#include <gtest/gtest.h>

#include "fiscal/fiscal_driver.h"
#include "support/hka_simulator.h"
#include "support/pnp_simulator.h"

using namespace vendara::fiscal;
using vendara::test::HkaSimulator;
using vendara::test::PnpSimulator;
using vendara::test::SimPrinted;

namespace {

// Waits are kept short because the fault cases sit through real silences on the line. The busy
// case below asks for 2 and still expects success, so lowering retries can turn that case into a
// failure.
Timing quick() {
    Timing t;
    t.answer_ms = 250;
    t.byte_ms = 100;
    t.keep_alive_ms = 300;
    t.retries = 3;
    return t;
}

// The sale every case uses: one line of each category, paid in bolívares and in dollars.
FiscalDocument every_category_sale() {
    // Quantities are in thousandths and prices in cents without tax: 1500 at 30000 is 1.5 units at
    // 300,00, a base of 45000. The bases add up to 146100 and the tax to 30320, so the total is
    // 176420, while the two payments declare only 150000. The invoice test depends on that gap, so
    // a change to any amount here means recomputing its expected values.
    FiscalDocument d;
    d.customer_rif = "V-12345678";
    d.customer_name = "María Pérez";
    d.lines = {{"Harina PAN", 2000, 4550, 'E'},
               {"Refresco 2L", 1000, 12000, 'G'},
               {"Queso llanero", 1500, 30000, 'R'},
               {"Ron añejo", 1000, 80000, 'A'}};
    d.payments = {{1, 50000, false}, {20, 100000, true}};
    return d;
}

// The comparison yields a bool that is added as 0 or 1. Counting by kind keeps invoice checks
// independent of reports on the same machine, such as the Z printed in the middle of a case.
int count_kind(const std::vector<SimPrinted>& p, const std::string& kind) {
    int n = 0;
    for (const auto& d : p) n += d.kind == kind;
    return n;
}

// One family: its simulator, its driver on the simulator's line, and the faults in its terms.
struct Rig {
    // The fixture holds the rig through a pointer to this base, so the destructor must be virtual
    // for the simulator, line and driver of the derived rig to be released.
    virtual ~Rig() = default;
    virtual FiscalDriver& driver() = 0;
    virtual std::vector<SimPrinted> printed() = 0;
    virtual void corrupt() = 0;
    virtual void busy(int n) = 0;
    virtual void paper_out_after(int items) = 0;
    virtual void refill() = 0;
    // The machine finishes and prints the document, but the answer to the closing command does not
    // arrive. The driver therefore reports a failure for an invoice that exists on paper.
    virtual void lose_close() = 0;
    // Has to be called after lose_close() and before the next exchange: the PNP simulator needs
    // its line restored, while the HKA one needs nothing.
    virtual void line_back() = 0;
    virtual void hours_since_z(int h) = 0;
    // What a shopkeeper does to clear a document the machine holds open.
    virtual void clear_open_document() = 0;
    virtual bool document_open() = 0;
};

// Members are built in the order they are declared, and each one needs the one before: the line
// opens the simulator's pseudo-terminal and the driver is given a reference to the line.
// Destruction runs the other way, so the driver goes first. Reordering them breaks both.
struct HkaRig : Rig {
    HkaSimulator sim;
    std::unique_ptr<Transport> line = open_serial({sim.slave_path(), 9600, Parity::Even, false});
    std::unique_ptr<FiscalDriver> drv = make_hka_driver(*line, caps_for(Protocol::Hka, "SRP812"), quick());
    // These are the last numbers used, not the next ones: the first invoice is 1325 and the first
    // credit note 43.
    HkaRig() { sim.start_numbers_at(1324, 42); }
    FiscalDriver& driver() override { return *drv; }
    std::vector<SimPrinted> printed() override { return sim.printed(); }
    void corrupt() override { sim.corrupt_next_frame(); }
    void busy(int n) override { sim.busy_for(n); }
    void paper_out_after(int items) override { sim.paper_out_after_items(items); }
    void refill() override { sim.refill_paper(); }
    void lose_close() override { sim.lose_close_ack(); }
    void line_back() override {}
    void hours_since_z(int h) override { sim.set_hours_since_z(h); }
    void clear_open_document() override {}  // the driver cancels it itself with "7"
    bool document_open() override { return sim.document_open(); }
};

// Same order of members as the HKA rig and for the same reason, but with no parity on the line and
// the simulator's own starting numbers. Tests shared by both families must therefore compare
// against counters they read first, not against fixed numbers.
struct PnpRig : Rig {
    PnpSimulator sim;
    std::unique_ptr<Transport> line = open_serial({sim.slave_path(), 9600, Parity::None, false});
    std::unique_ptr<FiscalDriver> drv = make_pnp_driver(*line, caps_for(Protocol::Pnp), RateMap{}, quick());
    FiscalDriver& driver() override { return *drv; }
    std::vector<SimPrinted> printed() override { return sim.printed(); }
    void corrupt() override { sim.corrupt_next_reply(); }
    void busy(int n) override { sim.busy_for(n); }
    void paper_out_after(int items) override { sim.paper_out_after_items(items); }
    void refill() override { sim.refill_paper(); }
    void lose_close() override { sim.lose_close_reply(); }
    void line_back() override { sim.line_back(); }
    void hours_since_z(int h) override { sim.set_hours_since_z(h); }
    // An open invoice cannot be cancelled over this protocol, so clearing it means switching the
    // machine off and on.
    void clear_open_document() override { sim.power_cycle(); }
    bool document_open() override { return sim.document_open(); }
};

class FiscalDriverTest : public testing::TestWithParam<Protocol> {
protected:
    // Each test gets a new rig, so printed documents, counters and injected faults do not carry
    // over from one test to the next.
    void SetUp() override {
        if (GetParam() == Protocol::Hka) rig = std::make_unique<HkaRig>();
        else rig = std::make_unique<PnpRig>();
    }
    std::unique_ptr<Rig> rig;
};

}  // namespace

TEST_P(FiscalDriverTest, InvoiceWithEveryCategoryAndADollarTender) {
    // The counters are read first because the two families start from different numbers; the
    // expected invoice number is derived from this reading.
    FiscalInfo before;
    ASSERT_TRUE(rig->driver().read_info(before).ok);
    auto r = rig->driver().issue(every_category_sale());
    ASSERT_TRUE(r.ok) << r.message() << " " << r.detail;
    EXPECT_EQ(r.number, std::to_string(before.last_invoice + 1));
    EXPECT_FALSE(r.serial.empty());
    auto p = rig->printed();
    ASSERT_EQ(p.size(), 1u);
    const auto& inv = p[0];
    EXPECT_EQ(inv.kind, "factura");
    EXPECT_EQ(inv.lines, 4);
    EXPECT_EQ(inv.base_cents[0], 9100);   // 2 × 45,50 exento
    EXPECT_EQ(inv.base_cents[1], 12000);  // general
    EXPECT_EQ(inv.base_cents[2], 45000);  // 1,5 × 300,00 reducida
    EXPECT_EQ(inv.base_cents[3], 80000);  // adicional
    // The rates are 16 % of 12000 = 1920, 8 % of 45000 = 3600 and 31 % of 80000 = 24800; the
    // exempt line adds nothing.
    EXPECT_EQ(inv.tax_cents, 1920 + 3600 + 24800);
    EXPECT_EQ(inv.total_cents, 146100 + 30320);
    // IGTF: 3 % of what was paid in dollars (1.000,00 Bs of the 1.764,20 total).
    EXPECT_EQ(inv.foreign_cents, GetParam() == Protocol::Hka ? inv.total_cents - 50000 : 100000);
    // Adding 50 before dividing rounds to the nearest cent: for HKA (126420 × 3 + 50) / 100 gives
    // 3793, and for PNP 3000.
    EXPECT_EQ(inv.igtf_cents, (inv.foreign_cents * 3 + 50) / 100);
    FiscalInfo after;
    ASSERT_TRUE(rig->driver().read_info(after).ok);
    EXPECT_EQ(after.last_invoice, before.last_invoice + 1);
}

TEST_P(FiscalDriverTest, CreditNoteNamesTheInvoiceItCorrects) {
    auto inv = rig->driver().issue(every_category_sale());
    ASSERT_TRUE(inv.ok) << inv.message();
    FiscalDocument cn = every_category_sale();
    cn.kind = DocumentKind::CreditNote;
    // A credit note goes out without payments here; the lines stay, and the machine must print all
    // four of them.
    cn.payments.clear();
    // The number and serial come from the result of the first issue(), so the test also proves
    // that what the driver returns is good enough to refer back to the invoice.
    cn.ref_invoice_number = inv.number;
    cn.ref_invoice_date = "2026-12-21";
    cn.ref_machine_serial = inv.serial;
    auto r = rig->driver().issue(cn);
    ASSERT_TRUE(r.ok) << r.message() << " " << r.detail;
    auto p = rig->printed();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[1].kind, "nota_credito");
    EXPECT_EQ(p[1].ref_invoice, inv.number);
    EXPECT_EQ(p[1].ref_serial, inv.serial);
    EXPECT_EQ(p[1].lines, 4);
    EXPECT_EQ(r.number, std::to_string(p[1].number));
    FiscalInfo info;
    ASSERT_TRUE(rig->driver().read_info(info).ok);
    // Credit notes have a counter of their own, so the returned number is checked against
    // last_credit_note and not against last_invoice.
    EXPECT_EQ(std::to_string(info.last_credit_note), r.number);
}

TEST_P(FiscalDriverTest, XAndZReports) {
    FiscalInfo before;
    ASSERT_TRUE(rig->driver().read_info(before).ok);
    ASSERT_TRUE(rig->driver().x_report().ok);
    auto z = rig->driver().z_report();
    ASSERT_TRUE(z.ok) << z.message();
    // The returned Z number must be one above the counter read before; the X report printed in
    // between must not advance it.
    EXPECT_EQ(z.z_number, before.z_counter + 1);
    auto p = rig->printed();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].kind, "X");
    EXPECT_EQ(p[1].kind, "Z");
}

TEST_P(FiscalDriverTest, DamagedAndSilentAnswersAreAskedAgainNotPrintedAgain) {
    struct Fault {
        const char* name;
        // Taking the base Rig lets one table of faults serve both families.
        std::function<void(Rig&)> inject;
    };
    const Fault faults[] = {
        {"bad checksum", [](Rig& r) { r.corrupt(); }},
        {"busy silence", [](Rig& r) { r.busy(2); }},
    };
    int printed = 0;
    for (const auto& f : faults) {
        SCOPED_TRACE(f.name);
        // The fault is set before issue(), so it strikes somewhere in the exchange and the driver
        // has to recover within that single call. Both faults run on the same machine, which is
        // why the expected count grows by one per round.
        f.inject(*rig);
        auto r = rig->driver().issue(every_category_sale());
        EXPECT_TRUE(r.ok) << r.message() << " " << r.detail;
        ++printed;
        EXPECT_EQ(count_kind(rig->printed(), "factura"), printed);
    }
}

TEST_P(FiscalDriverTest, PaperOutMidDocumentThenRetryPrintsOnce) {
    // The paper ends after two of the four lines, which leaves the document begun but not closed:
    // nothing counts as printed, yet the machine still holds it open.
    rig->paper_out_after(2);
    auto r = rig->driver().issue(every_category_sale());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, FiscalErrorKind::PaperOut);
    EXPECT_EQ(r.message(), "Impresora sin papel");
    EXPECT_EQ(count_kind(rig->printed(), "factura"), 0);
    EXPECT_TRUE(rig->document_open());
    rig->refill();
    // On HKA this call must succeed by itself, because the driver cancels the leftover document
    // before starting again. On PNP it must fail and tell the user to switch the machine off.
    auto again = rig->driver().issue(every_category_sale());
    if (GetParam() == Protocol::Pnp) {
        // The protocol cannot cancel an open invoice: the machine does it when switched off and on.
        EXPECT_FALSE(again.ok);
        EXPECT_NE(again.detail.find("apáguela"), std::string::npos) << again.detail;
        rig->clear_open_document();
        again = rig->driver().issue(every_category_sale());
    }
    ASSERT_TRUE(again.ok) << again.message() << " " << again.detail;
    auto p = rig->printed();
    ASSERT_EQ(count_kind(p, "factura"), 1);
    EXPECT_EQ(p.back().lines, 4) << "the retry is the whole document, not its tail";
}

TEST_P(FiscalDriverTest, LostAnswerAfterThePrintIsSeenInTheMachinesCounter) {
    FiscalInfo before;
    ASSERT_TRUE(rig->driver().read_info(before).ok);
    rig->lose_close();
    auto r = rig->driver().issue(every_category_sale());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, FiscalErrorKind::NoResponse);
    EXPECT_EQ(r.message(), "Impresora no responde");
    EXPECT_EQ(count_kind(rig->printed(), "factura"), 1) << "the machine did print it";
    // Without this the PNP machine could not answer the read_info() below, and the counter is the
    // only evidence the driver side has that the invoice came out.
    rig->line_back();
    FiscalInfo after;
    ASSERT_TRUE(rig->driver().read_info(after).ok);
    EXPECT_EQ(after.last_invoice, before.last_invoice + 1);
}

TEST_P(FiscalDriverTest, ZRequiredAfterADay) {
    // More than a day since the last Z makes the machine refuse invoices until one is printed.
    rig->hours_since_z(25);
    auto r = rig->driver().issue(every_category_sale());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message(), "Se requiere reporte Z");
    EXPECT_EQ(count_kind(rig->printed(), "factura"), 0);
    ASSERT_TRUE(rig->driver().z_report().ok);
    // Power-cycles the PNP machine before the retry, in case the refused sale left an invoice
    // open; for HKA it does nothing.
    rig->clear_open_document();
    auto again = rig->driver().issue(every_category_sale());
    EXPECT_TRUE(again.ok) << again.message() << " " << again.detail;
    EXPECT_EQ(count_kind(rig->printed(), "factura"), 1);
}

// The protocol name becomes the suffix of each test name, so it has to be unique and made of
// letters, digits or underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Families, FiscalDriverTest, testing::Values(Protocol::Hka, Protocol::Pnp),
                         [](const auto& info) { return protocol_name(info.param); });

TEST(PnpDriver, RepeatedSequenceAndKeepAliveRunTheCommandOnce) {
    PnpSimulator sim;
    auto line = open_serial({sim.slave_path(), 9600, Parity::None, false});
    auto drv = make_pnp_driver(*line, caps_for(Protocol::Pnp), RateMap{}, quick());
    // A reply with an old sequence number must not be taken as the answer to the current command,
    // nor make the command run twice. A repeated item would show up as more than four lines.
    sim.stale_sequence_once();
    auto r = drv->issue(every_category_sale());
    ASSERT_TRUE(r.ok) << r.message() << " " << r.detail;
    sim.keep_alive_before_reply(3);
    auto r2 = drv->issue(every_category_sale());
    ASSERT_TRUE(r2.ok) << r2.message() << " " << r2.detail;
    auto p = sim.printed();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].lines, 4);
    EXPECT_EQ(p[1].lines, 4);
    EXPECT_EQ(r2.number, std::to_string(std::stoll(r.number) + 1));
}

TEST(SerialTransport, MissingPortIsOneSpanishLine) {
    try {
        open_serial({"/dev/ttyNOEXISTE9", 9600, Parity::None, false});
        // Reached only if the port opens. An exception of another type would pass the catch below
        // and also fail the test.
        FAIL() << "a port that does not exist must be refused";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "No se pudo abrir el puerto /dev/ttyNOEXISTE9: no existe");
    }
}
