/*
 * Holds the costing arithmetic to sums worked out by hand. Line subtotals round to the cent, the
 * production cost adds the unrounded products, and margin prices and batch costs round once at the
 * end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "services/recipe_costing.h"

using namespace vendara;

namespace {

// An eliminado line ignores the costo argument: line(3, 9.99, true) has a cost of 0 and no name.
InsumoLinea line(double cantidad, double costo, bool eliminado = false) {
    InsumoLinea l;
    l.id = 1;
    l.nombre = eliminado ? "" : "Harina";
    l.cantidad = cantidad;
    l.costo_unit = eliminado ? 0 : costo;
    l.unidad = "Kilogramo";
    l.eliminado = eliminado;
    return l;
}

}  // namespace

TEST(RecipeCosting, LineSubtotalsAreRoundedButTheUnitCostIsNot) {
    // Flour, a pinch of salt and yeast: the salt's line shows $ 0.00, yet it still costs.
    std::vector<InsumoLinea> bread = {line(0.25, 0.80), line(0.004, 0.90), line(0.01, 1.90)};
    EXPECT_DOUBLE_EQ(line_subtotal(bread[0]), 0.20);
    EXPECT_DOUBLE_EQ(line_subtotal(bread[1]), 0.00);
    EXPECT_DOUBLE_EQ(line_subtotal(bread[2]), 0.02);
    // 0.2 + 0.0036 + 0.019 = 0.2226. Adding the rounded lines would give 0.22, which the tight
    // tolerance rejects.
    EXPECT_NEAR(production_cost(bread), 0.2226, 1e-12);
    EXPECT_FALSE(has_missing_ingredient(bread));
    // Half a cent rounds away from zero on the line, the central bank's rule.
    EXPECT_DOUBLE_EQ(line_subtotal(line(1, 2.675)), 2.68);
    // 0.5 x 0.25 is exactly 0.125, a true tie. 2.675 is stored slightly below its half cent and
    // must still go up.
    EXPECT_DOUBLE_EQ(line_subtotal(line(0.5, 0.25)), 0.13);
}

TEST(RecipeCosting, AMissingIngredientAddsNothingAndIsTold) {
    std::vector<InsumoLinea> lines = {line(2, 1.5), line(3, 9.99, true)};
    EXPECT_DOUBLE_EQ(line_subtotal(lines[1]), 0);
    EXPECT_DOUBLE_EQ(production_cost(lines), 3.0);
    EXPECT_TRUE(has_missing_ingredient(lines));
    EXPECT_DOUBLE_EQ(production_cost({}), 0);
    EXPECT_FALSE(has_missing_ingredient({}));
}

TEST(RecipeCosting, PricesFromAMarginAndBatchCostsAreToTheCent) {
    EXPECT_DOUBLE_EQ(price_from_margin(0.2226, 40), 0.31);  // 0.31164
    EXPECT_DOUBLE_EQ(price_from_margin(0.50, 30), 0.65);
    EXPECT_DOUBLE_EQ(price_from_margin(0.50, 12.5), 0.56);  // 0.5625
    EXPECT_DOUBLE_EQ(price_from_margin(0.50, -10), 0.45);   // a loss
    EXPECT_DOUBLE_EQ(price_from_margin(0.50, 0), 0.50);
    EXPECT_DOUBLE_EQ(price_from_margin(2.0, 100), 4.0);
    // 0.2226 x 10 = 2.226 gives 2.23; rounding the unit cost first would give 2.20.
    EXPECT_DOUBLE_EQ(batch_cost(0.2226, 10), 2.23);
    EXPECT_DOUBLE_EQ(batch_cost(0.125, 1), 0.13);
    EXPECT_DOUBLE_EQ(batch_cost(1.5, 0), 0);
}
