/*
 * Plays the machine's side of a protocol with numbered requests and keeps the books a test
 * compares with. on_bytes cuts frames out of the stream and answers a repeated number from
 * last_reply_, on_frame runs a new command, and reply puts the two status words in front of its
 * answer. A document goes from open through items to close, and only the close gives it a number
 * and adds it to printed_. The armed faults act in on_bytes, in reply and in the commands
 * themselves.
 */
#include "support/pnp_simulator.h"

#include <charconv>

#include "fiscal/pnp_codec.h"

namespace vendara::test {

namespace p = vendara::fiscal::pnp;

namespace {
// The whole string must be a number; an empty or partly numeric field gives -1.
int64_t num(const std::string& s) {
    int64_t v = -1;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() ? v : -1;
}
// Rounds halves up for a >= 0: 1507500 / 1000 gives 1508.
int64_t round_div(int64_t a, int64_t b) { return (a + b / 2) / b; }
}  // namespace

PnpSimulator::PnpSimulator() { start(); }
PnpSimulator::~PnpSimulator() { stop(); }

std::vector<SimPrinted> PnpSimulator::printed() {
    std::lock_guard<std::mutex> l(mutex());
    return printed_;
}
int64_t PnpSimulator::last_invoice() {
    std::lock_guard<std::mutex> l(mutex());
    return last_invoice_;
}
bool PnpSimulator::document_open() {
    std::lock_guard<std::mutex> l(mutex());
    return open_ != 0;
}
void PnpSimulator::corrupt_next_reply() { std::lock_guard<std::mutex> l(mutex()); ++corrupt_; }
void PnpSimulator::busy_for(int frames) { std::lock_guard<std::mutex> l(mutex()); busy_ = frames; }
void PnpSimulator::keep_alive_before_reply(int n) { std::lock_guard<std::mutex> l(mutex()); keep_alive_ = n; }
void PnpSimulator::paper_out_after_items(int items) { std::lock_guard<std::mutex> l(mutex()); paper_after_ = items; }
void PnpSimulator::lose_close_reply() { std::lock_guard<std::mutex> l(mutex()); lose_close_ = true; }
void PnpSimulator::stale_sequence_once() { std::lock_guard<std::mutex> l(mutex()); stale_ = true; }
void PnpSimulator::set_hours_since_z(int hours) { std::lock_guard<std::mutex> l(mutex()); hours_since_z_ = hours; }
void PnpSimulator::refill_paper() {
    std::lock_guard<std::mutex> l(mutex());
    paper_out_ = false;
    paper_after_ = -1;
}
// The counters, last_seq_ and last_reply_ survive, so a request repeated after the power cut is
// still answered from memory.
void PnpSimulator::power_cycle() {
    std::lock_guard<std::mutex> l(mutex());
    open_ = 0;
    doc_ = {};
}

// Both words are built when an answer is made, after the command ran, so the answer to the item
// that used up the paper already reports it.
std::string PnpSimulator::printer_word() const { return p::hex4(paper_out_ ? (1u << 14) : 0); }
// Bit 11 tells that the daily closing is due, bit 12 that a document is open.
std::string PnpSimulator::fiscal_word() const {
    uint16_t bits = 0;
    if (hours_since_z_ >= 24) bits |= 1u << 11;
    if (open_) bits |= 1u << 12;
    return p::hex4(bits);
}

void PnpSimulator::reply(uint8_t seq, uint8_t cmd, const std::vector<std::string>& data) {
    std::vector<std::string> fields{printer_word(), fiscal_word()};
    fields.insert(fields.end(), data.begin(), data.end());
    std::string f = p::frame(seq, cmd, fields);
    // Stored before a fault is applied, so that repeating the request brings the intact answer.
    last_reply_ = f;
    // Returns early, so a keep-alive or a wrong sum armed at the same time waits for the next
    // answer.
    if (stale_) {
        // A left-over answer with the previous number; the real one is never sent.
        stale_ = false;
        // One number back, wrapping from FIRST_SEQ to LAST_SEQ.
        send(p::frame(static_cast<uint8_t>(seq == p::FIRST_SEQ ? p::LAST_SEQ : seq - 1), cmd, fields));
        return;
    }
    for (; keep_alive_ > 0; --keep_alive_) send(std::string(1, static_cast<char>(p::DC2)));
    if (corrupt_ > 0) {
        --corrupt_;
        // Always a different character: '0' becomes '1', anything else becomes '0'.
        f[f.size() - 1] = f[f.size() - 1] == '0' ? '1' : '0';
    }
    send(f);
}

// Goes through reply, so a refusal is remembered too and a repeated request gets the same error.
// Code 95 is sent as the fields "95" and "ERROR95".
void PnpSimulator::error(uint8_t seq, uint8_t cmd, int code) {
    reply(seq, cmd, {std::to_string(code), "ERROR" + std::to_string(code)});
}

void PnpSimulator::on_bytes(const std::string& bytes) {
    for (char c : bytes) {
        auto b = static_cast<uint8_t>(c);
        // Between frames, anything but STX is dropped without an answer.
        if (buffer_.empty() && b != p::STX) continue;
        buffer_ += c;
        if (etx_tail_ < 0) {
            if (b == p::ETX) etx_tail_ = 4;
            continue;
        }
        // ETX sets the count to 4, and the frame is complete when the fourth byte after it brings
        // the count to 0. Those bytes are not examined, so none of them can start or end a frame.
        if (--etx_tail_ > 0) continue;
        std::string whole = std::move(buffer_);
        buffer_.clear();
        etx_tail_ = -1;
        // Dropped before last_seq_ is updated, so when the host retries with the same number the
        // command runs as a new one.
        if (busy_ > 0) {
            --busy_;
            continue;
        }
        auto m = p::parse_frame(whole);
        if (!m) {
            // Number and command are taken from the raw bytes, as nothing was parsed. last_seq_
            // stays as it was, so a good copy of a new request still runs.
            if (whole.size() >= 3) error(static_cast<uint8_t>(whole[1]), static_cast<uint8_t>(whole[2]), 95);
            continue;
        }
        if (m->seq == last_seq_ && !last_reply_.empty()) {
            // The same number again: the host missed the answer. Run nothing, answer again.
            send(last_reply_);
            continue;
        }
        // Recorded before the command runs, so a refused one counts as answered as well.
        last_seq_ = m->seq;
        on_frame(m->seq, m->cmd, m->fields);
    }
}

// Every refusal comes before the first change of state, so after an error the document and the
// counters are as they were.
void PnpSimulator::on_frame(uint8_t seq, uint8_t cmd, const std::vector<std::string>& f) {
    const std::string date = "261221", time = "101500";
    // A closing that is due hides an open document.
    const std::string state = hours_since_z_ >= 24 ? "04" : open_ ? "01" : "00";
    char seqs[2] = {static_cast<char>(seq), 0};
    switch (cmd) {
        case p::CMD_STATUS: {
            // "T" asks for the credit note counter; any other letter, or none, gets the invoice
            // form.
            std::string q = f.empty() ? "N" : f[0];
            if (q == "T") return reply(seq, cmd, {seqs, state, "38", date, time, std::to_string(last_credit_)});
            return reply(seq, cmd, {seqs, state, "38", date, time, std::to_string(since_z_), "0",
                                    std::to_string(last_invoice_), "0", std::to_string(z_counter_)});
        }
        case p::CMD_SERIALS:
            return reply(seq, cmd, {"PNP0001234", "J-312171197", "00AF", "01B2", "FFFF", "PF220A"});
        case p::CMD_REPORT: {
            if (open_) return error(seq, cmd, 130);
            if (paper_out_) return error(seq, cmd, 41);
            SimPrinted r;
            // Anything but "Z" prints an X, which leaves the counters alone.
            r.kind = !f.empty() && f[0] == "Z" ? "Z" : "X";
            if (r.kind == "Z") {
                ++z_counter_;
                since_z_ = 0;
                hours_since_z_ = 0;
                r.number = z_counter_;
            }
            printed_.push_back(r);
            return reply(seq, cmd, {"0", "0", "0"});
        }
        case p::CMD_DRAWER1: return reply(seq, cmd, {});
        case p::CMD_OPEN: {
            if (open_) return error(seq, cmd, 100);
            if (hours_since_z_ >= 24) return error(seq, cmd, 104);
            if (paper_out_) return error(seq, cmd, 41);
            // A credit note is marked by "D" in the seventh field, which also guarantees that
            // fields 2 to 4, its reference to the invoice, exist.
            bool credit = f.size() > 6 && f[6] == "D";
            if (credit && (f[2].empty() || f[3].empty() || f[4].empty())) return error(seq, cmd, 101);
            open_ = credit ? 2 : 1;
            doc_ = {};
            doc_.kind = credit ? "nota_credito" : "factura";
            doc_.name = f.size() > 0 ? f[0] : "";
            doc_.rif = f.size() > 1 ? f[1] : "";
            if (credit) {
                doc_.ref_invoice = f[2];
                doc_.ref_serial = f[3];
                doc_.ref_date = f[4];
            }
            return reply(seq, cmd, {});
        }
        case p::CMD_ITEM: {
            if (!open_) return error(seq, cmd, 120);
            if (paper_out_) return error(seq, cmd, 41);
            if (f.size() < 5) return error(seq, cmd, 0);
            // Quantity in thousandths, price in cents, rate in hundredths of a percent: "2000",
            // "1050", "1600" is 2 units at 10.50 with 16 %, and adds 2100 to base_cents[1].
            int64_t qty = num(f[1]), price = num(f[2]), rate = num(f[3]);
            if (qty <= 0) return error(seq, cmd, 2);
            if (price < 0) return error(seq, cmd, 3);
            // Only the four programmed rates are known; any other value, or one that does not
            // parse, ends in error 121.
            int idx = rate == 0 ? 0 : rate == 1600 ? 1 : rate == 800 ? 2 : rate == 3100 ? 3 : -1;
            if (idx < 0) return error(seq, cmd, 121);
            doc_.base_cents[idx] += round_div(price * qty, 1000);
            ++doc_.lines;
            if (paper_after_ > 0 && --paper_after_ == 0) paper_out_ = true;
            return reply(seq, cmd, {});
        }
        case p::CMD_SUBTOTAL: {
            if (!open_) return error(seq, cmd, 99);
            return reply(seq, cmd, {"", "", std::to_string(doc_.base_cents[0])});
        }
        case p::CMD_CLOSE: {
            if (!open_) return error(seq, cmd, 130);
            if (paper_out_) return error(seq, cmd, 41);
            constexpr int64_t bp[4] = {0, 1600, 800, 3100};
            int64_t base = 0, tax = 0;
            for (int i = 0; i < 4; ++i) {
                base += doc_.base_cents[i];
                tax += round_div(doc_.base_cents[i] * bp[i], 10000);
            }
            // Refuses a document without items, and one whose lines are all worth zero; it stays
            // open.
            if (base == 0) return error(seq, cmd, 131);
            doc_.tax_cents = tax;
            doc_.total_cents = base + tax;
            // IGTF is due only on the amount declared with "U", up to the total: 1000 of 2436
            // gives 30.
            if (!f.empty() && f[0] == "U" && f.size() > 1) {
                doc_.foreign_cents = num(f[1]);
                int64_t b = doc_.foreign_cents < doc_.total_cents ? doc_.foreign_cents : doc_.total_cents;
                doc_.igtf_cents = round_div(b * 300, 10000);
            }
            // A credit note counts as an invoice too, and on its own counter.
            ++last_invoice_;
            ++since_z_;
            if (open_ == 2) ++last_credit_;
            // After two invoices, a first credit note moves last_invoice_ to 3 but carries number
            // 1.
            doc_.number = open_ == 2 ? last_credit_ : last_invoice_;
            printed_.push_back(doc_);
            open_ = 0;
            doc_ = {};
            if (lose_close_) {
                // The line drops right after the close: the document stands, nobody hears of it.
                lose_close_ = false;
                // Built by hand because reply would send it. A host that later repeats the close
                // gets this answer and no second document.
                last_reply_ = p::frame(seq, cmd, {printer_word(), fiscal_word(), std::to_string(since_z_),
                                                  std::to_string(last_invoice_), std::to_string(last_credit_),
                                                  std::to_string(printed_.back().igtf_cents)});
                // The next 16 frames are swallowed, retries of the close included, unless
                // line_back() ends the silence sooner.
                busy_ = 16;
                return;
            }
            // doc_ is already reset, so the IGTF is read from the printed copy.
            return reply(seq, cmd, {std::to_string(since_z_), std::to_string(last_invoice_),
                                    std::to_string(last_credit_), std::to_string(printed_.back().igtf_cents)});
        }
        default: return error(seq, cmd, 30);
    }
}

}  // namespace vendara::test
