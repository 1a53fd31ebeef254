/*
 * Drives an HKA fiscal machine over a byte transport: it reads counters, prints invoices and
 * credit notes, cancels an open document, makes X and Z reports and opens the drawer. These
 * operations are built on three exchanges: send() for a command answered by a single byte, enq()
 * for the status pair and read_s1() for the counters. Apart from opening the drawer, they start
 * with enq(), so a silent machine is noticed before any command goes out. The exchanges share one
 * transport and drop pending input before asking, so calls must not overlap.
 */
#include "fiscal/fiscal_driver.h"
#include "fiscal/hka_codec.h"

namespace vendara::fiscal {

// rate_bp is ordered E, G, R, A, and any other category takes the G rate.
int RateMap::for_category(TaxCategory c) const {
    switch (c) {
        case 'E': return rate_bp[0];
        case 'R': return rate_bp[2];
        case 'A': return rate_bp[3];
        default: return rate_bp[1];
    }
}

namespace {

using namespace hka;

// Silence also covers a failed write, and Nak covers any answer byte other than ACK.
enum class Answer { Ack, Nak, Silence };

class HkaDriver : public FiscalDriver {
public:
    HkaDriver(Transport& t, ModelCaps caps, Timing timing) : t_(t), caps_(std::move(caps)), timing_(timing) {}

    Protocol protocol() const override { return Protocol::Hka; }
    const ModelCaps& caps() const override { return caps_; }

    // Fills info only after both answers are in, so a failure leaves the caller's values as they
    // were. issue_waiting() compares the last numbers from here with the kept one to tell whether
    // an earlier try printed.
    FiscalOutcome read_info(FiscalInfo& info) override {
        auto st = enq();
        if (!st) return FiscalOutcome::failure(FiscalErrorKind::NoResponse, "ENQ sin respuesta");
        auto s1 = read_s1();
        if (!s1) return FiscalOutcome::failure(FiscalErrorKind::NoResponse, "S1 sin respuesta");
        info.serial = s1->serial;
        info.rif = s1->rif;
        info.last_invoice = s1->last_invoice;
        info.last_credit_note = s1->last_credit_note;
        info.z_counter = s1->z_counter;
        info.document_open = st->in_fiscal_document();
        info.paper_out = st->paper_out();
        info.z_required = false;  // HKA says so only by refusing the next document
        FiscalOutcome ok = FiscalOutcome::success();
        ok.serial = s1->serial;
        ok.detail = status_text(*st);
        return ok;
    }

    // Builds the complete command list before sending any of it, so a line, discount or payment
    // out of range is refused without opening a document. A failure while sending can leave one
    // open, which the next call cancels. The document's number comes from the S1 counters read
    // after closing, since an ACK carries none.
    FiscalOutcome issue(const FiscalDocument& doc) override {
        auto st = enq();
        if (!st) return FiscalOutcome::failure(FiscalErrorKind::NoResponse, "ENQ sin respuesta");
        if (st->paper_out()) return FiscalOutcome::failure(FiscalErrorKind::PaperOut, status_text(*st));
        if (st->fiscal_memory_error() || st->memory_full())
            return FiscalOutcome::failure(FiscalErrorKind::FiscalMemory, status_text(*st));
        if (st->in_fiscal_document()) {
            // Left open by an attempt that did not finish: it never closed, so it counts for nothing.
            auto c = cancel_open_document();
            if (!c.ok) return c;
        }
        std::vector<std::string> cmds;
        bool credit = doc.kind == DocumentKind::CreditNote;
        if (credit) {
            cmds.push_back(ref_invoice(doc.ref_invoice_number));
            cmds.push_back(ref_date(doc.ref_invoice_date));
            cmds.push_back(ref_serial(doc.ref_machine_serial));
        }
        // An invoice leaves out empty customer fields, while a credit note sends both commands
        // regardless, after its three references.
        if (!doc.customer_rif.empty() || credit) cmds.push_back(customer_rif(doc.customer_rif));
        if (!doc.customer_name.empty() || credit) cmds.push_back(customer_name(doc.customer_name));
        // Counts the heading commands: 0 for an invoice without customer data, 5 for a credit
        // note. The sending loop uses it to tell a refusal at the start from one further on.
        size_t first_item = cmds.size();
        for (const auto& line : doc.lines) {
            auto c = item(caps_, line, doc.kind);
            if (!c) return FiscalOutcome::failure(FiscalErrorKind::Rejected, "Línea fuera de rango: " + line.description);
            cmds.push_back(*c);
        }
        // The discount must follow a subtotal and come before the payments; at zero neither
        // command is sent.
        if (doc.discount_cents > 0) {
            cmds.push_back(subtotal());
            auto d = discount_amount(doc.discount_cents);
            if (!d) return FiscalOutcome::failure(FiscalErrorKind::Rejected, "Descuento fuera de rango");
            cmds.push_back(*d);
        }
        // Payments before the last state their amounts; the last names just its slot, and its
        // amount_cents is not sent. Slot 1 with 5000 cents followed by slot 20 gives
        // "201000000005000" and "120".
        for (size_t i = 0; i < doc.payments.size(); ++i) {
            const auto& p = doc.payments[i];
            if (p.slot < 1 || p.slot > caps_.payment_slots)
                return FiscalOutcome::failure(FiscalErrorKind::Rejected, "Medio de pago fuera de rango");
            if (i + 1 < doc.payments.size()) {
                auto c = partial_payment(p.slot, p.amount_cents);
                if (!c) return FiscalOutcome::failure(FiscalErrorKind::Rejected, "Pago fuera de rango");
                cmds.push_back(*c);
            } else {
                cmds.push_back(direct_payment(p.slot));
            }
        }
        // A document without payments is settled on slot 1, as "101".
        if (doc.payments.empty()) cmds.push_back(direct_payment(1));
        cmds.push_back(close_igtf());

        for (size_t i = 0; i < cmds.size(); ++i) {
            Answer a = send(cmds[i]);
            if (a == Answer::Ack) continue;
            // The answer byte does not say why, so the status is asked next. Paper out is tested
            // before silence because it can explain either one.
            auto why = enq();
            if (!why) return FiscalOutcome::failure(FiscalErrorKind::NoResponse, "Sin respuesta a " + cmds[i].substr(0, 3));
            if (why->paper_out()) return FiscalOutcome::failure(FiscalErrorKind::PaperOut, status_text(*why));
            if (a == Answer::Silence)
                return FiscalOutcome::failure(FiscalErrorKind::NoResponse, "Sin respuesta a " + cmds[i].substr(0, 3));
            // A fiscal error refusing the first line: the machine wants its daily closing.
            if (why->fiscal_error() && i <= first_item)
                return FiscalOutcome::failure(FiscalErrorKind::ZRequired, status_text(*why));
            return FiscalOutcome::failure(FiscalErrorKind::Rejected, "NAK a " + cmds[i].substr(0, 3) + ": " + status_text(*why));
        }
        auto s1 = read_s1();
        // The document may be printed even though this reports NoResponse. The caller has to
        // settle that from the machine's last number, as issue_waiting() does on its next run.
        if (!s1) return FiscalOutcome::failure(FiscalErrorKind::NoResponse, "S1 sin respuesta tras el cierre");
        FiscalOutcome ok = FiscalOutcome::success();
        ok.number = std::to_string(credit ? s1->last_credit_note : s1->last_invoice);
        ok.serial = s1->serial;
        ok.z_number = s1->z_counter;
        return ok;
    }

    // Succeeds after the ENQ alone when no fiscal document is open, so callers need not check
    // first. An open non-fiscal document is left as it is.
    FiscalOutcome cancel_open_document() override {
        auto st = enq();
        if (!st) return FiscalOutcome::failure(FiscalErrorKind::NoResponse, "ENQ sin respuesta");
        if (!st->in_fiscal_document()) return FiscalOutcome::success();
        Answer a = send(cancel_document());
        if (a == Answer::Ack) return FiscalOutcome::success();
        auto why = enq();
        if (why && why->paper_out()) return FiscalOutcome::failure(FiscalErrorKind::PaperOut, status_text(*why));
        return FiscalOutcome::failure(a == Answer::Silence ? FiscalErrorKind::NoResponse : FiscalErrorKind::Rejected,
                                      "No se pudo anular el documento abierto");
    }

    FiscalOutcome x_report() override { return report(report_x(), false); }
    FiscalOutcome z_report() override { return report(report_z(), true); }

    FiscalOutcome open_drawer() override {
        Answer a = send(hka::open_drawer());
        if (a == Answer::Ack) return FiscalOutcome::success();
        return FiscalOutcome::failure(a == Answer::Silence ? FiscalErrorKind::NoResponse : FiscalErrorKind::Rejected);
    }

private:
    // Neither report starts over an open fiscal document or without paper. X needs an ACK, while a
    // Z met with silence goes on to the counter check.
    FiscalOutcome report(const std::string& cmd, bool z) {
        auto st = enq();
        if (!st) return FiscalOutcome::failure(FiscalErrorKind::NoResponse, "ENQ sin respuesta");
        if (st->paper_out()) return FiscalOutcome::failure(FiscalErrorKind::PaperOut, status_text(*st));
        if (st->in_fiscal_document()) return FiscalOutcome::failure(FiscalErrorKind::Rejected, "Hay un documento fiscal abierto");
        int64_t before = 0;
        if (z) {
            auto s1 = read_s1();
            if (!s1) return FiscalOutcome::failure(FiscalErrorKind::NoResponse, "S1 sin respuesta");
            before = s1->z_counter;
        }
        Answer a = send(cmd);
        if (a != Answer::Ack) {
            auto why = enq();
            if (why && why->paper_out()) return FiscalOutcome::failure(FiscalErrorKind::PaperOut, status_text(*why));
            if (a == Answer::Silence && !z) return FiscalOutcome::failure(FiscalErrorKind::NoResponse);
            if (a == Answer::Nak) return FiscalOutcome::failure(FiscalErrorKind::Rejected, why ? status_text(*why) : "");
        }
        FiscalOutcome ok = FiscalOutcome::success();
        if (z) {
            // The answer may be lost while the Z prints; the counter tells whether it was made.
            auto s1 = read_s1();
            if (!s1) return FiscalOutcome::failure(FiscalErrorKind::NoResponse, "S1 sin respuesta tras el Z");
            // A counter at 41 before must now read 42 or more; still 41 means no Z was made, even
            // if the command got its ACK.
            if (s1->z_counter <= before) return FiscalOutcome::failure(FiscalErrorKind::NoResponse, "El reporte Z no se emitió");
            ok.z_number = s1->z_counter;
            ok.serial = s1->serial;
        }
        return ok;
    }

    // Old input is dropped first so that a late byte from an earlier exchange is not taken for
    // this answer. The command goes out once: after silence the machine may already have acted on
    // it, and repeating an item could enter it twice.
    Answer send(const std::string& data) {
        t_.discard_input();
        if (!t_.write(frame(data))) return Answer::Silence;
        auto b = t_.read_byte(timing_.answer_ms);
        if (!b) return Answer::Silence;
        if (*b == ACK) return Answer::Ack;
        return Answer::Nak;
    }

    // One frame: STX … ETX/ETB LRC. Empty when nothing (whole) came in time.
    std::optional<std::string> read_frame() {
        // The first byte may take answer_ms; those after it get byte_ms each, including noise
        // skipped before STX.
        std::string f;
        auto b = t_.read_byte(timing_.answer_ms);
        while (b && *b != STX) b = t_.read_byte(timing_.byte_ms);
        if (!b) return std::nullopt;
        f += static_cast<char>(*b);
        for (;;) {
            b = t_.read_byte(timing_.byte_ms);
            if (!b) return std::nullopt;
            f += static_cast<char>(*b);
            if (*b == ETX || *b == ETB) break;
        }
        // Read apart from the loop because the LRC can have any value, ETX and ETB included.
        b = t_.read_byte(timing_.byte_ms);
        if (!b) return std::nullopt;
        f += static_cast<char>(*b);
        return f;
    }

    // Makes up to retries + 1 attempts. A failed write ends it at once, while a missing, damaged
    // or too short answer leads to another try. The length test matters because parse_status()
    // would turn a short answer into a healthy status.
    std::optional<Status> enq() {
        for (int i = 0; i <= timing_.retries; ++i) {
            t_.discard_input();
            if (!t_.write(std::string(1, static_cast<char>(ENQ)))) return std::nullopt;
            auto f = read_frame();
            if (!f) continue;
            auto p = parse_frame(*f);
            if (p && p->data.size() >= 2) return parse_status(p->data);
        }
        return std::nullopt;
    }

    // Recovers in two ways: without a whole frame the request is sent again, and with a bad LRC a
    // NAK asks for a repeat. It reads at most retries + 1 times. A frame with a good LRC that does
    // not parse as S1 gives none without another try.
    std::optional<S1> read_s1() {
        t_.discard_input();
        if (!t_.write(frame(status_s1()))) return std::nullopt;
        for (int i = 0; i <= timing_.retries; ++i) {
            auto f = read_frame();
            if (!f) {
                // Nothing whole came: ask again from the start.
                t_.discard_input();
                if (!t_.write(frame(status_s1()))) return std::nullopt;
                continue;
            }
            auto p = parse_frame(*f);
            if (!p) {
                // A damaged answer: NAK asks the machine to send it again.
                t_.write(std::string(1, static_cast<char>(NAK)));
                continue;
            }
            t_.write(std::string(1, static_cast<char>(ACK)));
            return parse_s1(p->data);
        }
        return std::nullopt;
    }

    Transport& t_;
    ModelCaps caps_;
    Timing timing_;
};

}  // namespace

// The driver keeps a reference to the transport, so the transport must outlive it.
std::unique_ptr<FiscalDriver> make_hka_driver(Transport& t, ModelCaps caps, Timing timing) {
    return std::make_unique<HkaDriver>(t, std::move(caps), timing);
}

}  // namespace vendara::fiscal
