/*
 * Settles a sale's total with a list of tenders and then divides the change between dollars and
 * bolívares. plan_tenders walks the tenders in order, carrying what is owed as two balances,
 * dollar cents and bolívar cents, that are cleared together. The finished plan feeds exact_tender,
 * which prices one more tender, and change_with_dollars, which propose_change calls with several
 * dollar amounts until one fits the drawers. Those later steps need the same rate the plan was
 * made with.
 */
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
long long bs_cents_of(double usd, double tasa) { return cents(usd * tasa); }

TenderPlan plan_tenders(double total, double tasa, double igtf_pct, const std::vector<TenderInput>& tenders) {
    TenderPlan plan;
    // A rate that is zero, negative or not finite becomes 1, which keeps the division in usd_of
    // defined.
    if (!(tasa > 0) || !std::isfinite(tasa)) tasa = 1;
    plan.total_cents = cents(total);
    plan.total_bs_cents = bs_cents_of(dollars(plan.total_cents), tasa);
    const auto bs_of = [tasa](long long usd_cents) { return bs_cents_of(dollars(usd_cents), tasa); };
    const auto usd_of = [tasa](long long bs_cents) { return bs_cents <= 0 ? 0 : cents(dollars(bs_cents) / tasa); };
    long long left = plan.total_cents;        // goods owed, dollars
    long long left_bs = plan.total_bs_cents;  // the same in bolívares, which the bolívar tenders pay exactly
    const double factor = 1 + std::max(0.0, igtf_pct) / 100;
    for (const TenderInput& t : tenders) {
        TenderShare s;
        long long change_usd = 0, change_bs = 0;
        if (t.moneda == "VES") {
            const long long m = cents(t.monto);
            s.bs_cents = m;
            // Compared in bolívar cents, so a tender equal to the bolívar balance settles the sale
            // even if its dollar conversion would round a cent away.
            if (left > 0 && m >= left_bs) {
                s.applied_cents = left;
                s.applied_bs_cents = left_bs;
                change_bs = m - left_bs;
                change_usd = usd_of(change_bs);
                left = left_bs = 0;
            } else if (left > 0) {
                // With 10.00 owed at 36.50 (Bs 365.00), a tender of Bs 200 leaves Bs 165.00, which
                // is 4.52 dollars, so it settles 5.48.
                s.applied_bs_cents = m;
                left_bs -= m;
                // What is still owed in dollars, from the bolívars still owed; never nothing
                // while a bolívar cent is owed.
                const long long rest = std::max(1LL, usd_of(left_bs));
                s.applied_cents = std::max(0LL, left - rest);
                left = std::min(left, rest);
            } else {
                change_bs = m;
                change_usd = usd_of(m);
            }
            // Built from the goods settled plus the change, not by converting the tender, so the
            // dollar figures add up.
            s.usd_cents = s.applied_cents + change_usd;
        } else {
            const long long a = cents(t.monto);
            s.usd_cents = a;
            s.bs_cents = bs_of(a);
            // Continuing with 4.52 owed and 3 % IGTF, full is 4.66: a tender of 5.00 settles 4.52,
            // pays 0.14 tax and leaves 0.34 change.
            const long long full = igtf_pct > 0 ? cents(dollars(left) * factor) : left;  // what settles all that is left
            if (left == 0) {
                change_usd = a;
            } else if (a >= full) {
                // Dollars that match what is owed, to the cent, settle it exactly.
                s.applied_cents = left;
                s.applied_bs_cents = left_bs;
                s.igtf_cents = full - left;
                change_usd = a - full;
                left = left_bs = 0;
            } else {
                // Part of the tender is tax: 5.00 at 3 % settles 5.00 / 1.03 = 4.85 and pays 0.15.
                s.applied_cents = igtf_pct > 0 ? std::min(left, cents(dollars(a) / factor)) : a;
                s.igtf_cents = a - s.applied_cents;
                // Rounding can settle everything even below full: with 0.17 owed, full is 0.18,
                // yet 0.17 / 1.03 rounds back to 0.17.
                if (s.applied_cents >= left) {
                    s.applied_bs_cents = left_bs;
                    left = left_bs = 0;
                } else {
                    s.applied_bs_cents = std::min(left_bs, bs_of(s.applied_cents));
                    left -= s.applied_cents;
                    left_bs -= s.applied_bs_cents;
                    // With no bolívar cent left to pay, a leftover dollar cent from rounding must
                    // not keep the sale open.
                    if (left_bs == 0) left = 0;
                }
            }
            change_bs = bs_of(change_usd);
            s.igtf_bs_cents = bs_of(s.igtf_cents);
        }
        plan.paid_cents += s.usd_cents;
        plan.igtf_cents += s.igtf_cents;
        plan.igtf_bs_cents += s.igtf_bs_cents;
        plan.change_cents += change_usd;
        plan.change_bs_cents += change_bs;
        plan.shares.push_back(s);
    }
    plan.owed_cents = left;
    plan.owed_bs_cents = left_bs;
    return plan;
}

double exact_tender(const TenderPlan& plan, const std::string& moneda, double tasa, double igtf_pct) {
    (void)tasa;
    if (moneda == "VES") return dollars(plan.owed_bs_cents);
    const double left = dollars(plan.owed_cents);
    // Same formula as full in plan_tenders, so this amount settles the balance with no change.
    return igtf_pct > 0 ? round_to(left * (1 + igtf_pct / 100), 2) : left;
}

ChangeSplit change_with_dollars(const TenderPlan& plan, double tasa, long long usd_cents) {
    ChangeSplit out;
    out.usd_cents = std::clamp(usd_cents, 0LL, plan.change_cents);
    // All in dollars leaves no stray bolívar cents from rounding. Change worth under half a dollar
    // cent has change_cents 0 and goes on, so its bolívares are still given.
    if (out.usd_cents == plan.change_cents && plan.change_cents > 0) return out;
    // For change of Bs 47.94 at 36.50 (1.31 dollars), one dollar handed back leaves Bs 11.44,
    // worth 0.31.
    out.bs_cents = std::max(0LL, plan.change_bs_cents - bs_cents_of(dollars(out.usd_cents), tasa));
    out.bs_usd_cents = plan.change_cents - out.usd_cents;
    return out;
}

ChangeSplit propose_change(const TenderPlan& plan, double tasa, const std::string& preferida, long long usd_avail,
                           long long bs_avail) {
    const ChangeSplit in_bs = change_with_dollars(plan, tasa, 0);
    const ChangeSplit in_usd = change_with_dollars(plan, tasa, plan.change_cents);
    const bool bs_fits = in_bs.bs_cents <= bs_avail;
    const bool usd_fits = in_usd.usd_cents <= usd_avail;
    if (preferida == "USD" ? usd_fits : bs_fits) return preferida == "USD" ? in_usd : in_bs;
    if (preferida == "USD" ? bs_fits : usd_fits) return preferida == "USD" ? in_bs : in_usd;
    // Neither drawer alone: bolívares as far as they go, the rest in dollars, whole dollars
    // where the dollar drawer has them (bills are what a cashier hands back).
    if (tasa > 0 && bs_avail >= 0) {
        // Rounded down so the bolívar drawer is not overestimated. With 7.30 of change and Bs 100
        // at 36.50, it covers 2.73, so need is 4.57 and whole is 5.00.
        const long long bs_in_usd = static_cast<long long>(std::floor(static_cast<double>(bs_avail) / tasa));
        const long long need = std::max(0LL, plan.change_cents - bs_in_usd);
        const long long whole = std::min(plan.change_cents, (need + 99) / 100 * 100);
        // Whole dollars first, then the bare minimum, then one cent more in case rounding at the
        // rate left the bolívar part just over its drawer.
        for (long long u : {whole, need, need + 1}) {
            ChangeSplit s = change_with_dollars(plan, tasa, u);
            if (s.usd_cents <= usd_avail && s.bs_cents <= bs_avail) return s;
        }
    }
    ChangeSplit none = preferida == "USD" ? in_usd : in_bs;
    // The amounts stay filled in with the preferred currency, so callers must check fits before
    // using them.
    none.fits = false;
    return none;
}

}  // namespace vendara
