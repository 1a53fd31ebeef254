#pragma once
#include <string>
#include <vector>

namespace vendara {

// How the tenders of a cash sale settle its total, in whole cents: the payment window shows it as
// the operator types and the sale store records exactly the same figures.
//
// Each tender is an amount handed over in its own currency ("USD" or "VES"). Its dollar value is
// the amount itself, or bolívares ÷ rate rounded to the cent; bolívares that match what is owed
// at the rate, to the cent, settle it exactly. Tenders settle the goods in order. With IGTF on
// (`igtf_pct` > 0, e.g. 3), a dollar tender also pays IGTF on the part of the goods it settles:
// a tender of A dollars settles A ÷ (1 + pct) of them, or all that is left when it covers that
// part and its tax. What is handed over beyond the goods and their IGTF is the change.
struct TenderInput {
    std::string moneda = "USD";
    double monto = 0;  // in `moneda`, not negative
};

struct TenderShare {
    long long usd_cents = 0;      // the tender's dollar value
    long long applied_cents = 0;  // the goods it settles
    long long igtf_cents = 0;     // IGTF it pays
};

struct TenderPlan {
    std::vector<TenderShare> shares;
    long long total_cents = 0;    // the goods
    long long paid_cents = 0;     // sum of the tenders' dollar values
    long long igtf_cents = 0;     // sum of their IGTF
    long long owed_cents = 0;     // goods still unpaid (0 once settled)
    long long change_cents = 0;   // handed over beyond goods and IGTF

    bool settled() const { return owed_cents == 0; }
};

TenderPlan plan_tenders(double total, double tasa, double igtf_pct, const std::vector<TenderInput>& tenders);

// What one more tender in `moneda` must be to settle what is still owed ("Exacto"): the dollars
// with their IGTF, or the bolívars at the rate.
double exact_tender(const TenderPlan& plan, const std::string& moneda, double tasa, double igtf_pct);

// Dollars to bolívares at the rate, rounded to the cent.
double to_bolivares(double usd, double tasa);

}  // namespace vendara
