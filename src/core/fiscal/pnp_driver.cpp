/*
 * Drives a fiscal printer through a Transport, turning documents and reports into command frames
 * and the answers into outcomes. Each operation goes through command(), which sends one frame,
 * waits for the matching answer and gives back either a parsed reply or the failure to pass on.
 * issue(), z_report() and cancel_open_document() begin with read_info(), because the machine's
 * state decides whether they may go on. A document is sent in a fixed order: open, one command per
 * line, close, whose answer carries the printed number.
 */
#include <charconv>

#include "fiscal/fiscal_driver.h"
#include "fiscal/pnp_codec.h"

namespace vendara::fiscal {

namespace {

using namespace pnp;

// from_chars stops at the first character that is no digit and leaves the 0 when it finds none, so
// "00000123" gives 123 and an empty field gives 0.
int64_t to_int(const std::string& s) {
    int64_t v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

// Nothing here locks: exchanges share the line and seq_, so calls must come one at a time.
class PnpDriver : public FiscalDriver {
public:
    PnpDriver(Transport& t, ModelCaps caps, RateMap rates, Timing timing)
        : t_(t), caps_(std::move(caps)), rates_(rates), timing_(timing) {}

    Protocol protocol() const override { return Protocol::Pnp; }
    const ModelCaps& caps() const override { return caps_; }

    FiscalOutcome read_info(FiscalInfo& info) override {
        auto n = command(CMD_STATUS, {"N"});
        if (!n.reply) return n.outcome;
        auto sn = parse_status_n(*n.reply);
        if (!sn) return FiscalOutcome::failure(FiscalErrorKind::Rejected, "Estado N ilegible");
        auto t = command(CMD_STATUS, {"T"});
        if (!t.reply) return t.outcome;
        auto s = command(CMD_SERIALS, {});
        if (!s.reply) return s.outcome;
        // `info` is filled only once all three answers are in, so a failed read leaves the
        // caller's struct as it was.
        info.last_invoice = sn->current_invoice;
        info.z_counter = sn->last_z;
        // The size checks turn a short answer into 0 or an empty text instead of a read past the
        // end of the fields.
        info.last_credit_note = t.reply->data.size() > 5 ? to_int(t.reply->data[5]) : 0;
        info.serial = s.reply->data.size() > 0 ? s.reply->data[0] : "";
        info.rif = s.reply->data.size() > 1 ? s.reply->data[1] : "";
        info.document_open = n.reply->fiscal.invoice_open();
        info.paper_out = n.reply->printer.paper_out();
        // Either sign is enough: the fiscal status bit or the state code in the "N" answer.
        info.z_required = n.reply->fiscal.z_required() || sn->state_code == "04";
        FiscalOutcome ok = FiscalOutcome::success();
        ok.serial = info.serial;
        return ok;
    }

    FiscalOutcome issue(const FiscalDocument& doc) override {
        FiscalInfo before;
        auto i = read_info(before);
        if (!i.ok) return i;
        // These refusals come before the open command, so no document has been started on the
        // machine when they return.
        if (before.paper_out) return FiscalOutcome::failure(FiscalErrorKind::PaperOut);
        if (before.z_required) return FiscalOutcome::failure(FiscalErrorKind::ZRequired);
        if (before.document_open) {
            // This succeeds only if a second reading finds the document closed; otherwise its
            // request to power-cycle the printer becomes the result of the issue.
            auto c = cancel_open_document();
            if (!c.ok) return c;
        }
        auto open = command(CMD_OPEN, open_fields(doc));
        if (!open.reply) return open.outcome;
        for (const auto& line : doc.lines) {
            auto f = item_fields(caps_, line, rates_.for_category(line.category));
            if (!f) return FiscalOutcome::failure(FiscalErrorKind::Rejected, "Línea fuera de rango: " + line.description);
            auto r = command(CMD_ITEM, *f);
            if (!r.reply) return r.outcome;
        }
        // Foreign tenders are added into one figure, since the close command takes a single
        // foreign amount: 10000 and 2500 céntimos close with 12500, and a sum of 0 closes without
        // one.
        int64_t foreign = 0;
        for (const auto& p : doc.payments)
            if (p.foreign) foreign += p.amount_cents;
        // A credit note takes no payments on this family: IGTF goes back only on invoices.
        auto close = command(CMD_CLOSE, close_fields(doc.kind == DocumentKind::Invoice ? foreign : 0));
        if (!close.reply) return close.outcome;
        FiscalOutcome ok = FiscalOutcome::success();
        const auto& d = close.reply->data;
        // The close answer holds the invoice number in field 1 and the credit note number in field
        // 2. Going through an integer drops leading zeros, so "00000123" becomes "123"; a missing
        // field leaves the number empty although the outcome is a success.
        if (doc.kind == DocumentKind::Invoice) ok.number = d.size() > 1 ? std::to_string(to_int(d[1])) : "";
        else ok.number = d.size() > 2 ? std::to_string(to_int(d[2])) : "";
        ok.serial = before.serial;
        ok.z_number = before.z_counter;
        return ok;
    }

    FiscalOutcome cancel_open_document() override {
        // The protocol has no cancel of an open invoice; the machine cancels one when it is
        // switched off and on again, and prints that it did.
        FiscalInfo info;
        auto i = read_info(info);
        if (!i.ok) return i;
        if (!info.document_open) return FiscalOutcome::success();
        return FiscalOutcome::failure(FiscalErrorKind::Rejected,
                                      "Factura abierta en la impresora: apáguela y enciéndala para anularla");
    }

    FiscalOutcome x_report() override {
        auto r = command(CMD_REPORT, {"X"});
        return r.reply ? FiscalOutcome::success() : r.outcome;
    }

    FiscalOutcome z_report() override {
        FiscalInfo before;
        auto i = read_info(before);
        if (!i.ok) return i;
        auto r = command(CMD_REPORT, {"Z"});
        if (!r.reply) {
            // A refusal is a definite answer and goes back as it is; only silence leaves open
            // whether the report ran.
            if (r.outcome.error != FiscalErrorKind::NoResponse) return r.outcome;
            // The answer was lost: the counter says whether the Z was made.
            FiscalInfo after;
            // With 41 before, a reading of 42 proves the Z was made, while 41 again, or no reading
            // at all, keeps the NoResponse outcome.
            if (!read_info(after).ok || after.z_counter <= before.z_counter) return r.outcome;
            FiscalOutcome ok = FiscalOutcome::success();
            ok.z_number = after.z_counter;
            return ok;
        }
        FiscalInfo after;
        auto a = read_info(after);
        FiscalOutcome ok = FiscalOutcome::success();
        // The Z is already acknowledged here, so a failed second reading does not undo the
        // success: the number is then worked out, 41 before giving 42.
        ok.z_number = a.ok ? after.z_counter : before.z_counter + 1;
        ok.serial = before.serial;
        return ok;
    }

    FiscalOutcome open_drawer() override {
        auto r = command(CMD_DRAWER1, {});
        return r.reply ? FiscalOutcome::success() : r.outcome;
    }

private:
    struct Exchange {
        std::optional<Reply> reply;  // a positive answer
        FiscalOutcome outcome;       // why there is none
    };

    // Sends one command and reads its answer. A damaged or missing answer makes the driver send
    // the same frame again with the same sequence number, which the machine answers without
    // running the command twice.
    Exchange command(uint8_t cmd, const std::vector<std::string>& fields) {
        seq_ = next_seq(seq_);
        std::string f = frame(seq_, cmd, fields);
        // The first send is not a retry, so retries = 2 allows three sends.
        for (int attempt = 0; attempt <= timing_.retries; ++attempt) {
            // Bytes left from a damaged answer would otherwise be read as the start of the next
            // one.
            t_.discard_input();
            if (!t_.write(f)) break;
            // Leaving this loop with break leads to another send; continue only skips a whole
            // frame that belongs to another command.
            for (;;) {
                auto raw = read_frame();
                if (!raw) break;  // nothing whole: send again
                auto m = parse_frame(*raw);
                if (!m) break;  // damaged: send again
                if (m->seq != seq_ || m->cmd != cmd) continue;  // a stale answer: keep reading
                auto r = parse_reply(*m);
                if (!r) break;
                // An error answer ends the exchange without a resend, because the machine did
                // receive the command and refused it.
                if (r->error) return {std::nullopt, failure_of(*r)};
                // Lack of paper fails only these document commands. The status command must still
                // succeed, since read_info() learns about the paper from that same answer.
                if (r->printer.paper_out() && (cmd == CMD_ITEM || cmd == CMD_OPEN || cmd == CMD_CLOSE))
                    return {std::nullopt, FiscalOutcome::failure(FiscalErrorKind::PaperOut)};
                return {r, FiscalOutcome::success()};
            }
        }
        return {std::nullopt, FiscalOutcome::failure(FiscalErrorKind::NoResponse, "Sin respuesta al comando")};
    }

    static FiscalOutcome failure_of(const Reply& r) {
        int code = *r.error;
        std::string text = "ERROR " + std::to_string(code) + ": " + error_text(code);
        // The order sets which cause wins when several apply: error 41 with the Z bit set is
        // reported as ZRequired, not PaperOut.
        if (code == 104 || r.fiscal.z_required()) return FiscalOutcome::failure(FiscalErrorKind::ZRequired, text);
        if (code == 41 || r.printer.paper_out()) return FiscalOutcome::failure(FiscalErrorKind::PaperOut, text);
        if (code == 91 || r.fiscal.memory_full()) return FiscalOutcome::failure(FiscalErrorKind::FiscalMemory, text);
        return FiscalOutcome::failure(FiscalErrorKind::Rejected, text);
    }

    // Collects one raw frame from STX to the fourth sum digit without checking it; parse_frame()
    // judges the content afterwards.
    std::optional<std::string> read_frame() {
        int wait = timing_.answer_ms;
        auto b = t_.read_byte(wait);
        while (b && *b != STX) {
            // The keep-alive: the machine is still working on the command.
            if (*b == DC2) wait = timing_.keep_alive_ms;
            // A keep-alive earns the long wait again each time it comes, so a slow command has no
            // overall limit here; after a stray byte only the short gap between bytes is allowed.
            b = t_.read_byte(*b == DC2 ? wait : timing_.byte_ms);
        }
        if (!b) return std::nullopt;
        std::string f(1, static_cast<char>(*b));
        for (;;) {
            b = t_.read_byte(timing_.byte_ms);
            if (!b) return std::nullopt;
            f += static_cast<char>(*b);
            if (*b == ETX) break;
        }
        for (int k = 0; k < 4; ++k) {
            b = t_.read_byte(timing_.byte_ms);
            if (!b) return std::nullopt;
            f += static_cast<char>(*b);
        }
        return f;
    }

    // Held by reference, so the transport must outlive the driver.
    Transport& t_;
    ModelCaps caps_;
    RateMap rates_;
    Timing timing_;
    // Starting on the last number of the range makes the first command wrap round to 0x20.
    uint8_t seq_ = 0x7F;
};

}  // namespace

std::unique_ptr<FiscalDriver> make_pnp_driver(Transport& t, ModelCaps caps, RateMap rates, Timing timing) {
    return std::make_unique<PnpDriver>(t, std::move(caps), rates, timing);
}

}  // namespace vendara::fiscal
