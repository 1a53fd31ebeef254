#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/pty_device.h"

namespace vendara::test {

// What a simulated machine printed, for the tests to count.
struct SimPrinted {
    std::string kind;  // "factura", "nota_credito", "X", "Z"
    int64_t number = 0;
    int lines = 0;
    int64_t base_cents[4] = {0, 0, 0, 0};  // E, G, R, A
    int64_t tax_cents = 0;
    int64_t igtf_cents = 0;
    int64_t foreign_cents = 0;
    int64_t total_cents = 0;  // lines and tax, before IGTF
    std::vector<std::pair<int, int64_t>> payments;  // slot, amount (0: the rest)
    std::string ref_invoice, ref_date, ref_serial, rif, name;
};

// An HKA-family machine (SRP812 layout) behind a pseudo-terminal: answers ENQ, S1, the
// document commands, X and Z as the maker's manual says, keeps its counters and the daily
// closing, and injects the faults a shop meets.
class HkaSimulator : public PtyDevice {
public:
    HkaSimulator();
    ~HkaSimulator() override;

    std::vector<SimPrinted> printed();
    int64_t last_invoice();
    int64_t z_counter();
    bool document_open();

    // Faults.
    void corrupt_next_frame();               // the next answer frame carries a wrong LRC
    void busy_for(int frames);               // the next frames and ENQs get no answer and do nothing
    void paper_out_after_items(int items);   // the paper ends after that many more lines
    void lose_close_ack();                   // the next document closes but its ACK is lost
    void set_hours_since_z(int hours);       // past 24 the machine refuses documents
    void refill_paper();
    void start_numbers_at(int64_t invoice, int64_t credit_note);

private:
    void on_bytes(const std::string& bytes) override;
    void on_frame(const std::string& data);
    void send_frame(const std::string& data);
    void ack() { send(std::string(1, '\x06')); }
    void nak() { send(std::string(1, '\x15')); }
    void close_document();

    std::string buffer_;
    std::string last_frame_;
    int corrupt_ = 0, busy_ = 0, paper_after_ = -1;
    bool lose_close_ack_ = false, paper_out_ = false, fiscal_error_ = false;
    int hours_since_z_ = 0;
    int64_t last_invoice_ = 0, last_credit_ = 0, z_counter_ = 0;
    int open_ = 0;  // 0 none, 1 invoice, 2 credit note
    SimPrinted doc_;
    std::string hdr_rif_, hdr_name_, hdr_ref_inv_, hdr_ref_date_, hdr_ref_serial_;
    std::vector<SimPrinted> printed_;
};

}  // namespace vendara::test
