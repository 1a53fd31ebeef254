#include "services/tender_math.h"

#include <algorithm>
#include <cmath>

#include "util/money.h"

namespace vendara {

namespace {
long long cents(double v) { return std::llround(round_to(v, 2) * 100); }
double dollars(long long c) { return static_cast<double>(c) / 100; }
}  // namespace

double to_bolivares(double usd, double tasa) { return round_to(usd * tasa, 2); }

TenderPlan plan_tenders(double total, double tasa, double igtf_pct, const std::vector<TenderInput>& tenders) {
    TenderPlan plan;
    plan.total_cents = cents(total);
    long long left = plan.total_cents;
    const double factor = 1 + std::max(0.0, igtf_pct) / 100;
    for (const TenderInput& t : tenders) {
        TenderShare s;
        const bool bs = t.moneda == "VES";
        if (bs) {
            // Bolívares that match what is owed at the rate settle it to the cent.
            s.usd_cents = left > 0 && cents(t.monto) == cents(to_bolivares(dollars(left), tasa)) ? left
                                                                                               : cents(t.monto / tasa);
        } else {
            s.usd_cents = cents(t.monto);
        }
        if (!bs && igtf_pct > 0) {
            const long long full = cents(dollars(left) * factor);  // what settles all that is left
            if (s.usd_cents >= full) {
                s.applied_cents = left;
                s.igtf_cents = full - left;
            } else {
                s.applied_cents = std::min(left, cents(dollars(s.usd_cents) / factor));
                s.igtf_cents = s.usd_cents - s.applied_cents;
            }
        } else {
            s.applied_cents = std::min(left, s.usd_cents);
        }
        left -= s.applied_cents;
        plan.paid_cents += s.usd_cents;
        plan.igtf_cents += s.igtf_cents;
        plan.change_cents += s.usd_cents - s.applied_cents - s.igtf_cents;
        plan.shares.push_back(s);
    }
    plan.owed_cents = left;
    return plan;
}

double exact_tender(const TenderPlan& plan, const std::string& moneda, double tasa, double igtf_pct) {
    const double left = dollars(plan.owed_cents);
    if (moneda == "VES") return to_bolivares(left, tasa);
    return igtf_pct > 0 ? round_to(left * (1 + igtf_pct / 100), 2) : left;
}

}  // namespace vendara
