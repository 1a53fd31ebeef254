#pragma once
#include <array>
#include <memory>
#include <string>

#include "fiscal/fiscal_types.h"
#include "fiscal/model_caps.h"
#include "fiscal/transport.h"

namespace vendara::fiscal {

// How long a driver waits for a machine. A real machine prints while it answers; tests shorten
// these.
struct Timing {
    int answer_ms = 3000;   // first byte of an answer
    int byte_ms = 500;      // between the bytes of one answer
    int keep_alive_ms = 800;  // more waiting after each PnP keep-alive
    int retries = 3;        // resends of a command whose answer came damaged or not at all
};

// The shop's tax categories as the machine knows them: E, G, R, A.
struct RateMap {
    // PnP: the rate each category is sent with, in hundredths of a percent.
    std::array<int, 4> rate_bp = {0, 1600, 800, 3100};
    int for_category(TaxCategory c) const;
};

// One fiscal machine. Every call is one conversation; none leaves a document half-sent without
// saying so. Not thread-safe: one driver per machine, used by one thread.
class FiscalDriver {
public:
    virtual ~FiscalDriver() = default;
    virtual Protocol protocol() const = 0;
    virtual const ModelCaps& caps() const = 0;
    // Serial, RIF, last document numbers, Z counter, paper and document state.
    virtual FiscalOutcome read_info(FiscalInfo& info) = 0;
    // Issues an invoice or a credit note; on success `number` and `serial` are filled.
    virtual FiscalOutcome issue(const FiscalDocument& doc) = 0;
    // Cancels a document left open on the machine (nothing to do when none is).
    virtual FiscalOutcome cancel_open_document() = 0;
    virtual FiscalOutcome x_report() = 0;
    // On success `z_number` is the counter of the Z just printed.
    virtual FiscalOutcome z_report() = 0;
    virtual FiscalOutcome open_drawer() = 0;
};

std::unique_ptr<FiscalDriver> make_hka_driver(Transport& t, ModelCaps caps, Timing timing = {});
std::unique_ptr<FiscalDriver> make_pnp_driver(Transport& t, ModelCaps caps, RateMap rates = {}, Timing timing = {});

}  // namespace vendara::fiscal
