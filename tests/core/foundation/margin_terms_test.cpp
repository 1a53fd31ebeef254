// The margin on the price and the markup on the cost describe the same price: each converts to
// the other, and both give the price their own screen computes.
#include <gtest/gtest.h>

#include <cmath>

#include "services/margin_terms.h"
#include "services/recipe_costing.h"
#include "util/money.h"

using namespace vendara;

TEST(MarginTerms, EachFigureGivesTheSamePriceAsTheOther) {
    struct Case {
        double cost;
        double margin_on_price;
    } cases[] = {{10, 30}, {10, 0}, {4.75, 12.5}, {100, 50}, {7, -20}, {1, 99}};
    for (const auto& c : cases) {
        const double price_from_form = c.cost / (1 - c.margin_on_price / 100.0);
        auto k = markup_for_margin(c.margin_on_price);
        ASSERT_TRUE(k) << c.margin_on_price;
        // The bakery's own arithmetic with the converted figure reaches the form's price.
        EXPECT_NEAR(price_from_margin(c.cost, *k), round_to(price_from_form, 2), 0.005) << c.margin_on_price;
        auto back = margin_for_markup(*k);
        ASSERT_TRUE(back);
        EXPECT_NEAR(*back, c.margin_on_price, 1e-9);
    }
    // The two figures the shopkeeper saw: 30 % on a cost of 10 is 14.29 as a margin, 13.00 as a markup.
    EXPECT_NEAR(*markup_for_margin(30), 42.857142857, 1e-6);
    EXPECT_NEAR(*margin_for_markup(30), 23.076923077, 1e-6);
}

TEST(MarginTerms, FiguresWithoutACounterpartGiveNothing) {
    EXPECT_FALSE(markup_for_margin(100));
    EXPECT_FALSE(markup_for_margin(150));
    EXPECT_FALSE(markup_for_margin(NAN));
    EXPECT_FALSE(margin_for_markup(-100));
    EXPECT_FALSE(margin_for_markup(INFINITY));
    EXPECT_TRUE(margin_for_markup(1000));
}
