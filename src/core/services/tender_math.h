#pragma once
#include <string>
#include <vector>

namespace vendara {

// How the tenders of a cash sale settle its total, in whole cents: the payment window shows it as
// the operator types and the sale store records exactly the same figures.
//
// Each tender is an amount handed over in its own currency ("USD" or "VES"). What is owed is kept
// in bolívar cents (the finer unit at any real rate): the goods cost their dollars × rate rounded
// to the cent, a bolívar tender takes its exact cents off that, a dollar tender its dollars × rate.
// Dollar figures are derived from the bolívar cents (rounded to the cent), except that dollars
// which match what is owed, to the cent, settle it exactly, and a sale paid only in dollars keeps
// its dollar figures exact. Tenders settle the goods in order. With IGTF on (`igtf_pct` > 0,
// e.g. 3), a dollar tender also pays IGTF on the part of the goods it settles: a tender of A
// dollars settles A ÷ (1 + pct) of them, or all that is left when it covers that part and its tax.
// What is handed over beyond the goods and their IGTF is the change, in both currencies: the
// bolívars exactly (Bs 500 for Bs 452.06 is Bs 47.94), the dollars derived from them.
struct TenderInput {
    std::string moneda = "USD";
    double monto = 0;  // in `moneda`, not negative
};

struct TenderShare {
    long long usd_cents = 0;      // the tender's dollar value
    long long applied_cents = 0;  // the goods it settles
    long long igtf_cents = 0;     // IGTF it pays
    long long bs_cents = 0;          // the tender's value in bolívares (its own amount when in VES)
    long long applied_bs_cents = 0;  // the goods it settles, in bolívares
    long long igtf_bs_cents = 0;     // its IGTF in bolívares
};

struct TenderPlan {
    std::vector<TenderShare> shares;
    long long total_cents = 0;    // the goods
    long long paid_cents = 0;     // sum of the tenders' dollar values
    long long igtf_cents = 0;     // sum of their IGTF
    long long owed_cents = 0;     // goods still unpaid (0 once settled)
    long long change_cents = 0;   // handed over beyond goods and IGTF
    long long total_bs_cents = 0;   // the goods in bolívares: dollars × rate to the cent
    long long owed_bs_cents = 0;    // goods still unpaid in bolívares
    long long igtf_bs_cents = 0;    // IGTF in bolívares
    long long change_bs_cents = 0;  // the change when given in bolívares

    bool settled() const { return owed_cents == 0; }
};

TenderPlan plan_tenders(double total, double tasa, double igtf_pct, const std::vector<TenderInput>& tenders);

// What one more tender in `moneda` must be to settle what is still owed ("Exacto"): the dollars
// with their IGTF, or the bolívars still owed.
double exact_tender(const TenderPlan& plan, const std::string& moneda, double tasa, double igtf_pct);

// Dollars to bolívares at the rate, rounded to the cent.
double to_bolivares(double usd, double tasa);
// Bolívar cents of `usd` dollars at the rate.
long long bs_cents_of(double usd, double tasa);

// The change of a plan handed back in cash: `usd_cents` in dollars and `bs_cents` in bolívares.
// The two parts together are the plan's change: the dollar part is whole cents, the bolívar part
// is what is left of the exact bolívar change once the dollar part is taken at the rate.
struct ChangeSplit {
    long long usd_cents = 0;
    long long bs_cents = 0;
    long long bs_usd_cents = 0;  // the dollar equivalent of the bolívar part
    bool fits = true;            // both parts within what their drawers hold
};

// The change with `usd_cents` of it in dollars (capped at the whole change) and the rest in bolívares.
ChangeSplit change_with_dollars(const TenderPlan& plan, double tasa, long long usd_cents);

// How to give the change from drawers holding `usd_avail` / `bs_avail` cents (after this sale's
// tenders are in): all in `preferida` ("VES" or "USD") when its drawer holds it, else all in the
// other currency, else bolívares up to what their drawer holds and the rest in dollars (whole
// dollars where the dollar drawer allows). `fits` is false when no way fits.
ChangeSplit propose_change(const TenderPlan& plan, double tasa, const std::string& preferida, long long usd_avail,
                           long long bs_avail);

}  // namespace vendara
