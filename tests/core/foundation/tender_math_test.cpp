// Bolívar payments worked out by hand: what is owed, the change and the dollar equivalents, in
// bolívar cents, never through rounded dollars.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/tender_math.h"

namespace vendara {
namespace {

struct Case {
    const char* what;
    double total, tasa, igtf;
    std::vector<TenderInput> tenders;
    long long total_bs, owed, owed_bs, change, change_bs, igtf_usd, igtf_bs;
    std::vector<long long> usd_values;  // each tender's dollar value
    double exact_ves, exact_usd;        // what one more tender must be
};

TEST(TenderMath, BolivarPaymentsAgainstHandWorkedFigures) {
    const Case cases[] = {
        // 1.50 × 301.37 = 452.055 → Bs 452.06; 500 − 452.06 = 47.94; 47.94 / 301.37 = 0.159 → $0.16.
        {"Bs 500 for Bs 452.06", 1.50, 301.37, 0, {{"VES", 500}}, 45206, 0, 0, 16, 4794, 0, 0, {166}, 0, 0},
        {"the exact bolívares", 1.50, 301.37, 0, {{"VES", 452.06}}, 45206, 0, 0, 0, 0, 0, 0, {150}, 0, 0},
        // 13.40 × 301.37 = 4038.358 → 4038.36; 5000 − 4038.36 = 961.64 → $3.19.
        {"Bs 5,000 for $13.40", 13.40, 301.37, 0, {{"VES", 5000}}, 403836, 0, 0, 319, 96164, 0, 0, {1659}, 0, 0},
        // $6.60 of change is 6.60 × 301.37 = 1989.042 → Bs 1,989.04.
        {"$20 for $13.40", 13.40, 301.37, 0, {{"USD", 20}}, 403836, 0, 0, 660, 198904, 0, 0, {2000}, 0, 0},
        // Bs 300 leaves Bs 152.06 owed, exactly; in dollars 152.06 / 301.37 = 0.5046 → $0.50.
        {"Bs 300 on account, then the rest", 1.50, 301.37, 0, {{"VES", 300}}, 45206, 50, 15206, 0, 0, 0, 0, {100},
         152.06, 0.50},
        {"Bs 300 then Bs 152.06", 1.50, 301.37, 0, {{"VES", 300}, {"VES", 152.06}}, 45206, 0, 0, 0, 0, 0, 0,
         {100, 50}, 0, 0},
        // $1 against $0.50 owed: $0.50 of change, 0.50 × 301.37 = 150.685 → Bs 150.69.
        {"Bs 300 then a dollar", 1.50, 301.37, 0, {{"VES", 300}, {"USD", 1}}, 45206, 0, 0, 50, 15069, 0, 0,
         {100, 100}, 0, 0},
        // 10.01 × 52.37 = 524.2237 → Bs 524.22 settles to the cent.
        {"an awkward rate, exact", 10.01, 52.37, 0, {{"VES", 524.22}}, 52422, 0, 0, 0, 0, 0, 0, {1001}, 0, 0},
        // 0.99 × 36.48 = 36.1152 → 36.12; 100 − 36.12 = 63.88; 63.88 / 36.48 = 1.751 → $1.75.
        {"Bs 100 for a small sale", 0.99, 36.48, 0, {{"VES", 100}}, 3612, 0, 0, 175, 6388, 0, 0, {274}, 0, 0},
        // The goods are $2.68 (2.675 to the cent): Bs 107.20; 200 − 107.20 = 92.80 → $2.32.
        {"a total rounded first", 2.675, 40, 0, {{"VES", 200}}, 10720, 0, 0, 232, 9280, 0, 0, {500}, 0, 0},
        // 7.25 × 301.37 = 2184.9325 → 2184.93; $5 is 1506.85, leaving 678.08; 700 − 678.08 = 21.92 → $0.07.
        {"$5 then bolívares with change", 7.25, 301.37, 0, {{"USD", 5}, {"VES", 700}}, 218493, 0, 0, 7, 2192, 0, 0,
         {500, 232}, 0, 0},
        // IGTF 3%: $5 settles 5 / 1.03 = 4.854 → $4.85 of goods and pays $0.15 of tax (Bs 45.21);
        // 3013.70 − 4.85 × 301.37 (1461.64) = Bs 1,552.06 still owed, which bolívares pay exactly.
        {"IGTF on $5, bolívares for the rest", 10, 301.37, 3, {{"USD", 5}}, 301370, 515, 155206, 0, 0, 15, 4521, {500},
         1552.06, 5.30},
        {"IGTF on $5, then the exact bolívares", 10, 301.37, 3, {{"USD", 5}, {"VES", 1552.06}}, 301370, 0, 0, 0, 0, 15,
         4521, {500, 515}, 0, 0},
        {"IGTF leaves bolívares alone", 1.50, 301.37, 3, {{"VES", 500}}, 45206, 0, 0, 16, 4794, 0, 0, {166}, 0, 0},
        // 0.33 × 301.37 = 99.4521 → 99.45: Bs 0.55 of change, less than a dollar cent.
        {"change under a dollar cent", 0.33, 301.37, 0, {{"VES", 100}}, 9945, 0, 0, 0, 55, 0, 0, {33}, 0, 0},
        // Bs 300 of Bs 301.37 leaves Bs 1.37, which is still a cent in dollars.
        {"a bolívar remainder still owed", 1, 301.37, 0, {{"VES", 300}}, 30137, 1, 137, 0, 0, 0, 0, {99}, 1.37, 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TenderPlan p = plan_tenders(c.total, c.tasa, c.igtf, c.tenders);
        EXPECT_EQ(p.total_bs_cents, c.total_bs);
        EXPECT_EQ(p.owed_cents, c.owed);
        EXPECT_EQ(p.owed_bs_cents, c.owed_bs);
        EXPECT_EQ(p.change_cents, c.change);
        EXPECT_EQ(p.change_bs_cents, c.change_bs);
        EXPECT_EQ(p.igtf_cents, c.igtf_usd);
        EXPECT_EQ(p.igtf_bs_cents, c.igtf_bs);
        ASSERT_EQ(p.shares.size(), c.usd_values.size());
        long long applied = 0, paid = 0;
        for (size_t i = 0; i < p.shares.size(); ++i) {
            EXPECT_EQ(p.shares[i].usd_cents, c.usd_values[i]) << i;
            applied += p.shares[i].applied_cents;
            paid += p.shares[i].usd_cents;
        }
        // The dollar figures add up: goods settled + owed = goods; paid = settled + IGTF + change.
        EXPECT_EQ(applied + p.owed_cents, p.total_cents);
        EXPECT_EQ(paid, applied + p.igtf_cents + p.change_cents);
        EXPECT_DOUBLE_EQ(exact_tender(p, "VES", c.tasa, c.igtf), c.exact_ves);
        EXPECT_DOUBLE_EQ(exact_tender(p, "USD", c.tasa, c.igtf), c.exact_usd);
    }
}

TEST(TenderMath, ChangeIsProposedInTheDrawerThatHoldsIt) {
    // $13.40 paid with $20 at 301.37: $6.60 of change, or Bs 1,989.04.
    const TenderPlan p = plan_tenders(13.40, 301.37, 0, {{"USD", 20}});
    struct DrawerCase {
        const char* what;
        std::string preferida;
        long long usd_avail, bs_avail;  // after the $20 are in
        long long usd, bs, bs_usd;
        bool fits;
    } cases[] = {
        {"bolívares when their drawer holds them", "VES", 2000, 200000, 0, 198904, 660, true},
        {"dollars when the bolívares fall short", "VES", 2000, 150000, 660, 0, 0, true},
        {"dollars when asked and there", "USD", 2000, 200000, 660, 0, 0, true},
        {"bolívares when the dollars fall short", "USD", 500, 200000, 0, 198904, 660, true},
        // Bs 1,000 is $3.31; the rest in whole dollars: $4, and 1989.04 − 4 × 301.37 = Bs 783.56.
        {"split: whole dollars and bolívares", "VES", 500, 100000, 400, 78356, 260, true},
        // Only $3.30 in dollars: the least that leaves the bolívares within Bs 1,000 is $3.29
        // (1000 / 301.37 = 3.318 → $3.31 of it in bolívares): 1989.04 − 991.51 = Bs 997.53.
        {"split to the cent when whole dollars are not there", "VES", 330, 100000, 329, 99753, 331, true},
        {"nothing fits", "VES", 100, 10000, 0, 198904, 660, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ChangeSplit s = propose_change(p, 301.37, c.preferida, c.usd_avail, c.bs_avail);
        EXPECT_EQ(s.usd_cents, c.usd);
        EXPECT_EQ(s.bs_cents, c.bs);
        EXPECT_EQ(s.bs_usd_cents, c.bs_usd);
        EXPECT_EQ(s.fits, c.fits);
        EXPECT_EQ(s.usd_cents + s.bs_usd_cents, p.change_cents);
    }
}

}  // namespace
}  // namespace vendara
