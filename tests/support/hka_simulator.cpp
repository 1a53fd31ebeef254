/*
 * Plays the machine's side of the line protocol and keeps the books a test compares with. on_bytes
 * cuts the incoming stream into control bytes and frames, on_frame runs one command against the
 * open document, and close_document turns that document into an entry of printed_. No command
 * opens a document: the first accepted item does, using the header lines sent before it. Tests
 * read the results and arm faults through the public methods, which lock mutex().
 */
#include "support/hka_simulator.h"

#include <charconv>

#include "fiscal/hka_codec.h"

namespace vendara::test {

namespace h = vendara::fiscal::hka;

namespace {
// Reads a fixed-width number: all len characters must belong to it, so padding with blanks fails.
// Gives -1 when the field runs past the end or does not parse; the callers take a negative value
// as a refusal.
int64_t num(const std::string& s, size_t at, size_t len) {
    int64_t v = 0;
    if (at + len > s.size()) return -1;
    auto r = std::from_chars(s.data() + at, s.data() + at + len, v);
    return r.ec == std::errc() && r.ptr == s.data() + at + len ? v : -1;
}
// The rates programmed in the simulated machine: E, G, R, A in hundredths of a percent; IGTF 3 %.
constexpr int64_t RATE_BP[4] = {0, 1600, 800, 3100};
// Rounds halves up for a >= 0: round_div(25, 10) is (25 + 5) / 10 = 3.
int64_t round_div(int64_t a, int64_t b) { return (a + b / 2) / b; }
}  // namespace

HkaSimulator::HkaSimulator() { start(); }
// Stopped here and not left to the base destructor, by which time on_bytes and the members it uses
// are gone.
HkaSimulator::~HkaSimulator() { stop(); }

std::vector<SimPrinted> HkaSimulator::printed() {
    std::lock_guard<std::mutex> l(mutex());
    return printed_;
}
int64_t HkaSimulator::last_invoice() {
    std::lock_guard<std::mutex> l(mutex());
    return last_invoice_;
}
int64_t HkaSimulator::z_counter() {
    std::lock_guard<std::mutex> l(mutex());
    return z_counter_;
}
bool HkaSimulator::document_open() {
    std::lock_guard<std::mutex> l(mutex());
    return open_ != 0;
}
// Adds up: two calls spoil two frames.
void HkaSimulator::corrupt_next_frame() {
    std::lock_guard<std::mutex> l(mutex());
    ++corrupt_;
}
void HkaSimulator::busy_for(int frames) {
    std::lock_guard<std::mutex> l(mutex());
    busy_ = frames;
}
// The countdown only runs from a positive number, so 0 does not end the paper at once.
void HkaSimulator::paper_out_after_items(int items) {
    std::lock_guard<std::mutex> l(mutex());
    paper_after_ = items;
}
void HkaSimulator::lose_close_ack() {
    std::lock_guard<std::mutex> l(mutex());
    lose_close_ack_ = true;
}
void HkaSimulator::set_hours_since_z(int hours) {
    std::lock_guard<std::mutex> l(mutex());
    hours_since_z_ = hours;
}
void HkaSimulator::refill_paper() {
    std::lock_guard<std::mutex> l(mutex());
    paper_out_ = false;
    paper_after_ = -1;
}
void HkaSimulator::start_numbers_at(int64_t invoice, int64_t credit_note) {
    std::lock_guard<std::mutex> l(mutex());
    last_invoice_ = invoice;
    last_credit_ = credit_note;
}

void HkaSimulator::send_frame(const std::string& data) {
    std::string f = h::frame(data);
    // Kept before the fault is applied, so a NAK from the host gets the intact frame.
    last_frame_ = f;
    if (corrupt_ > 0) {
        --corrupt_;
        f.back() = static_cast<char>(f.back() ^ 0x5A);
    }
    send(f);
}

// A frame may arrive split over several calls; buffer_ carries the part read so far. While it is
// empty, a byte is read as a control byte of its own.
void HkaSimulator::on_bytes(const std::string& bytes) {
    for (char c : bytes) {
        auto b = static_cast<uint8_t>(c);
        if (buffer_.empty()) {
            if (b == h::ENQ) {
                if (busy_ > 0) {
                    --busy_;
                    continue;
                }
                // Bit 0 of the first status byte tells that a document is open (0x61 against
                // 0x60). In the second, paper out hides a fiscal error.
                uint8_t sts1 = static_cast<uint8_t>(0x60 | (open_ ? 0x01 : 0x00));
                uint8_t sts2 = paper_out_ ? 0x41 : fiscal_error_ ? 0x60 : 0x40;
                send_frame(std::string{static_cast<char>(sts1), static_cast<char>(sts2)});
            } else if (b == h::NAK) {
                // The host could not read the last answer: send it again as it was.
                if (!last_frame_.empty()) send(last_frame_);
            } else if (b == h::STX) {
                buffer_ += c;
            }
            // ACK and anything else between frames: nothing to do.
            continue;
        }
        buffer_ += c;
        size_t n = buffer_.size();
        // The frame ends one byte after ETX, with the LRC. Looking at the last byte but one also
        // copes with an LRC that happens to equal ETX: STX '7' ETX LRC is complete at n = 4.
        if (n >= 3 && (static_cast<uint8_t>(buffer_[n - 2]) == h::ETX)) {
            std::string whole = std::move(buffer_);
            buffer_.clear();
            if (busy_ > 0) {
                --busy_;
                continue;
            }
            auto f = h::parse_frame(whole);
            if (!f) {
                nak();
                continue;
            }
            on_frame(f->data);
        }
    }
}

// Runs one command and answers it. The order matters: items are tried before the check for an open
// document, because the first one opens it, and what follows that check needs a document. The
// fiscal error lasts only until the next command arrives.
void HkaSimulator::on_frame(const std::string& d) {
    fiscal_error_ = false;
    if (d == "S1") {
        h::S1 s;
        s.last_invoice = last_invoice_;
        s.last_credit_note = last_credit_;
        s.z_counter = z_counter_;
        s.rif = "J-312171197";
        s.serial = "Z1F1234567";
        s.time = "101500";
        s.date = "211226";
        send_frame(h::format_s1(s));
        return;
    }
    // Header lines are only stored here and copied when the first item opens a document.
    if (d.rfind("iR*", 0) == 0) { hdr_rif_ = d.substr(3); return ack(); }
    if (d.rfind("iS*", 0) == 0) { hdr_name_ = d.substr(3); return ack(); }
    if (d.rfind("iF*", 0) == 0) { hdr_ref_inv_ = d.substr(3); return ack(); }
    if (d.rfind("iD*", 0) == 0) { hdr_ref_date_ = d.substr(3); return ack(); }
    if (d.rfind("iI*", 0) == 0) { hdr_ref_serial_ = d.substr(3); return ack(); }
    if (d == "7") {
        // Drops the open document without using up a number. The header lines stay; close_document
        // is what clears them.
        open_ = 0;
        doc_ = {};
        return ack();
    }
    if (d == "0") return ack();
    if (d == "I0X" || d == "I0Z") {
        if (open_) return nak();
        if (paper_out_) return nak();
        SimPrinted r;
        r.kind = d == "I0X" ? "X" : "Z";
        // Only a Z moves the counter and restarts the 24 hours; an X is printed with number 0.
        if (d == "I0Z") {
            ++z_counter_;
            hours_since_z_ = 0;
            r.number = z_counter_;
        }
        printed_.push_back(r);
        return ack();
    }
    // The rate is part of the command: ' ', '!', '"' and '#' on an invoice, d0 to d3 on a credit
    // note, both giving index 0 to 3 of base_cents.
    bool invoice_item = !d.empty() && (d[0] == ' ' || d[0] == '!' || d[0] == '"' || d[0] == '#');
    bool credit_item = d.size() > 2 && d[0] == 'd' && d[1] >= '0' && d[1] <= '3';
    if (invoice_item || credit_item) {
        if (paper_out_) return nak();
        // Checked only when a document would start, so one already open can still be finished. The
        // host sees the reason in the next ENQ answer.
        if (!open_ && hours_since_z_ >= 24) {
            fiscal_error_ = true;
            return nak();
        }
        if (open_ && open_ != (invoice_item ? 1 : 2)) return nak();
        if (credit_item && !open_ && (hdr_ref_inv_.empty() || hdr_ref_date_.empty() || hdr_ref_serial_.empty()))
            return nak();
        size_t at = invoice_item ? 1 : 2;
        // Ten digits of price in cents, then eight of quantity in thousandths. A price of zero
        // passes, a quantity of zero does not.
        int64_t price = num(d, at, 10), qty = num(d, at + 10, 8);
        if (price < 0 || qty <= 0) return nak();
        int rate = invoice_item ? (d[0] == ' ' ? 0 : d[0] == '!' ? 1 : d[0] == '"' ? 2 : 3) : d[1] - '0';
        if (!open_) {
            open_ = invoice_item ? 1 : 2;
            doc_ = {};
            doc_.kind = invoice_item ? "factura" : "nota_credito";
            doc_.rif = hdr_rif_;
            doc_.name = hdr_name_;
            doc_.ref_invoice = hdr_ref_inv_;
            doc_.ref_date = hdr_ref_date_;
            doc_.ref_serial = hdr_ref_serial_;
        }
        // Each line is rounded to a cent before it is added: price 1050 and quantity 2000 give
        // 1050 * 2000 / 1000 = 2100.
        doc_.base_cents[rate] += round_div(price * qty, 1000);
        ++doc_.lines;
        // The line that uses up the paper is still printed and acknowledged; the next one is
        // refused.
        if (paper_after_ > 0 && --paper_after_ == 0) paper_out_ = true;
        return ack();
    }
    if (!open_) return nak();
    if (d == "3") return ack();
    if (d.rfind("q-", 0) == 0) {
        int64_t amt = num(d, 2, 9);
        if (amt < 0) return nak();
        doc_.base_cents[1] -= amt;  // the simulated machine books a subtotal discount on the general rate
        return ack();
    }
    if (paper_out_) return nak();
    // A partial payment is '2', two digits of slot and twelve of amount: "201000000002100" puts
    // 2100 cents in slot 1. Slots from 20 on count as foreign currency.
    if (d.size() == 15 && d[0] == '2') {
        int slot = static_cast<int>(num(d, 1, 2));
        int64_t amt = num(d, 3, 12);
        if (slot < 1 || slot > 24 || amt < 0) return nak();
        doc_.payments.push_back({slot, amt});
        if (slot >= 20) doc_.foreign_cents += amt;
        return ack();
    }
    // Pays whatever is left, stored as amount 0 until close_document works it out. "199" has the
    // same shape but closes the document.
    if (d.size() == 3 && d[0] == '1' && d != "199") {
        int slot = static_cast<int>(num(d, 1, 2));
        if (slot < 1 || slot > 24) return nak();
        doc_.payments.push_back({slot, 0});
        return ack();
    }
    if (d == "199") return close_document();
    nak();
}

// Works out tax per rate and not per line, then books the document. A base of 2100 at 1600 gives
// 336 of tax and a total of 2436.
void HkaSimulator::close_document() {
    int64_t tax = 0, base = 0;
    for (int i = 0; i < 4; ++i) {
        base += doc_.base_cents[i];
        tax += round_div(doc_.base_cents[i] * RATE_BP[i], 10000);
    }
    doc_.tax_cents = tax;
    doc_.total_cents = base + tax;
    int64_t paid = 0;
    for (auto& p : doc_.payments) paid += p.second;
    // The last payment pays the rest; in a foreign slot it counts for IGTF too.
    if (!doc_.payments.empty() && doc_.payments.back().second == 0 && doc_.payments.back().first >= 20)
        doc_.foreign_cents += doc_.total_cents > paid ? doc_.total_cents - paid : 0;
    // Overpaying in foreign currency does not raise the IGTF: the base stops at the total. With
    // 2436 paid that way it is 73.08, rounded to 73.
    int64_t igtf_base = doc_.foreign_cents < doc_.total_cents ? doc_.foreign_cents : doc_.total_cents;
    doc_.igtf_cents = round_div(igtf_base * 300, 10000);
    doc_.number = open_ == 1 ? ++last_invoice_ : ++last_credit_;
    printed_.push_back(doc_);
    open_ = 0;
    doc_ = {};
    hdr_rif_.clear();
    hdr_name_.clear();
    hdr_ref_inv_.clear();
    hdr_ref_date_.clear();
    hdr_ref_serial_.clear();
    // By now the document is booked and numbered, so the host can learn of it only by asking for
    // the counters with S1.
    if (lose_close_ack_) {
        lose_close_ack_ = false;
        return;
    }
    ack();
}

}  // namespace vendara::test
