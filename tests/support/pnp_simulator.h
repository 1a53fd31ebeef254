#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/hka_simulator.h"
#include "support/pty_device.h"

namespace vendara::test {

// A PnP-family machine behind a pseudo-terminal: sequence numbers (a repeated one is answered
// again without running the command twice), status words, "ERROR" answers, the DC2 keep-alive,
// and the faults a shop meets.
class PnpSimulator : public PtyDevice {
public:
    PnpSimulator();
    ~PnpSimulator() override;

    std::vector<SimPrinted> printed();
    int64_t last_invoice();
    bool document_open();

    void corrupt_next_reply();            // the next answer carries a wrong sum (the command ran)
    void busy_for(int frames);            // the next frames get no answer and do nothing
    void keep_alive_before_reply(int n);  // n DC2 bytes before the next answer
    void paper_out_after_items(int items);
    void lose_close_reply();              // the next close runs but its answer is lost
    void stale_sequence_once();           // the next answer carries the previous sequence number
    void set_hours_since_z(int hours);
    void refill_paper();
    void line_back() { std::lock_guard<std::mutex> l(mutex()); busy_ = 0; }  // ends busy_for / a lost close
    void power_cycle();  // an open invoice is cancelled, as the machine does at power-up

private:
    void on_bytes(const std::string& bytes) override;
    void on_frame(uint8_t seq, uint8_t cmd, const std::vector<std::string>& f);
    void reply(uint8_t seq, uint8_t cmd, const std::vector<std::string>& data);
    void error(uint8_t seq, uint8_t cmd, int code);
    std::string printer_word() const;
    std::string fiscal_word() const;

    std::string buffer_;
    int etx_tail_ = -1;  // bytes of the sum still to come after ETX
    uint8_t last_seq_ = 0;
    std::string last_reply_;
    int corrupt_ = 0, busy_ = 0, keep_alive_ = 0, paper_after_ = -1;
    bool lose_close_ = false, stale_ = false, paper_out_ = false;
    int hours_since_z_ = 0;
    int64_t last_invoice_ = 0, last_credit_ = 0, z_counter_ = 0, since_z_ = 0;
    int open_ = 0;
    SimPrinted doc_;
    std::vector<SimPrinted> printed_;
};

}  // namespace vendara::test
