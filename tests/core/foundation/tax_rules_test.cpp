// The pure IVA rules: a line's base and tax, a sale's categories, the import's category text,
// and the client's document with the RIF's check digit.
#include <gtest/gtest.h>

#include "services/catalogue_csv.h"
#include "services/client_document.h"
#include "services/tax_math.h"
#include "util/money.h"

using namespace vendara;

// In each row base + iva equals total to the cent. With `incluido` the base is importe / (1 + rate
// / 100) and the rest is tax: 1,000,000.00 / 1.16 = 862,068.9655, so 862,068.97 and 137,931.03.
// Without it the tax goes on top.
TEST(TaxMath, LinesSplitOrAddTheTaxToTheCent) {
    struct Case {
        double importe;
        char cat;
        double rate;
        bool incluido;
        double base, iva, total;
    } cases[] = {
        {11.60, 'G', 16, true, 10.00, 1.60, 11.60},
        {10.00, 'G', 16, false, 10.00, 1.60, 11.60},
        {5.40, 'R', 8, true, 5.00, 0.40, 5.40},
        {131.00, 'A', 31, true, 100.00, 31.00, 131.00},
        {7.00, 'E', 16, true, 7.00, 0, 7.00},   // exempt whatever rate is passed
        {7.00, 'E', 16, false, 7.00, 0, 7.00},
        {0.10, 'G', 16, true, 0.09, 0.01, 0.10},  // 0.0862 → 0.09
        {0.50, 'A', 31, false, 0.50, 0.16, 0.66},  // 0.155: half away from zero
        {6.89, 'G', 16, true, 5.94, 0.95, 6.89},
        {0.01, 'G', 16, true, 0.01, 0.00, 0.01},   // a cent cannot be split
        {1000000.00, 'G', 16, true, 862068.97, 137931.03, 1000000.00},
        {2.33, 'G', 16, true, 2.01, 0.32, 2.33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.importe) + c.cat + (c.incluido ? " con IVA" : " sin IVA"));
        LineTax t = line_tax(c.importe, c.cat, c.rate, c.incluido);
        EXPECT_DOUBLE_EQ(t.base, c.base);
        EXPECT_DOUBLE_EQ(t.iva, c.iva);
        EXPECT_DOUBLE_EQ(t.total, c.total);
        EXPECT_EQ(t.categoria, c.cat);
    }
}

TEST(TaxMath, TheCategoriesOfASaleAddUpToItsTotalAndAVoidIsItsOpposite) {
    std::vector<LineTax> lines;
    // 25 lines of 0.10 at 16 %: each 0.09 + 0.01, so 2.25 + 0.25 = 2.50 exactly.
    for (int i = 0; i < 25; ++i) lines.push_back(line_tax(0.10, 'G', 16, true));
    lines.push_back(line_tax(3.00, 'E', 0, true));
    lines.push_back(line_tax(0.99, 'R', 8, true));
    TaxBreakdown b = sale_breakdown(lines);
    EXPECT_DOUBLE_EQ(b.base_general, 2.25);
    EXPECT_DOUBLE_EQ(b.iva_general, 0.25);
    EXPECT_DOUBLE_EQ(b.exento, 3.00);
    EXPECT_DOUBLE_EQ(b.base_reducida, 0.92);
    EXPECT_DOUBLE_EQ(b.iva_reducida, 0.07);
    EXPECT_DOUBLE_EQ(b.total, 6.49);
    EXPECT_DOUBLE_EQ(b.alicuota_general, 16);
    TaxBreakdown v = negated(b);
    EXPECT_DOUBLE_EQ(v.total, -6.49);
    EXPECT_DOUBLE_EQ(v.iva_general, -0.25);
    EXPECT_DOUBLE_EQ(v.alicuota_general, 16);  // a rate keeps its sign
    TaxBreakdown sum;
    accumulate(sum, b);
    accumulate(sum, v);
    EXPECT_DOUBLE_EQ(sum.total, 0);
    EXPECT_DOUBLE_EQ(sum.base_reducida, 0);
    // Bolívares at 40.37: each part rounded, the total their sum.
    TaxBreakdown bs = in_bolivares(b, 40.37);
    EXPECT_DOUBLE_EQ(bs.base_general, 90.83);  // 2.25 × 40.37 = 90.8325
    EXPECT_DOUBLE_EQ(bs.iva_general, 10.09);   // 10.0925
    // The parts are 121.11 + 90.83 + 10.09 + 37.14 + 2.83 = 262.00. `round_to` takes off the
    // binary noise of the additions before the comparison.
    EXPECT_DOUBLE_EQ(bs.total, round_to(bs.exento + bs.base_general + bs.iva_general + bs.base_reducida + bs.iva_reducida, 2));
}

TEST(TaxMath, TheImportReadsTheCategoryAsLetterNameOrRate) {
    // The default rates decide which numbers are understood: 0, 8, 16 and 31 each name a category
    // here, so other defaults would break these rows.
    const TaxRates r;
    struct Case {
        const char* text;
        char want;
    } cases[] = {{"E", 'E'}, {"g", 'G'}, {" R ", 'R'}, {"A", 'A'}, {"Exento", 'E'}, {"general", 'G'},
                 {"Reducida", 'R'}, {"adicional", 'A'}, {"16", 'G'}, {"16%", 'G'}, {"8", 'R'}, {"8,0", 'R'},
                 {"31", 'A'}, {"0", 'E'}, {"12", 0}, {"X", 0}, {"", 0}, {"-16", 0}};
    // 0 means no category was recognised: a rate outside the table such as 12, a negative one, an
    // unknown letter or empty text. Blanks, letter case, a percent sign and a decimal comma are
    // tolerated, as " R ", "g", "16%" and "8,0" show.
    for (const Case& c : cases) EXPECT_EQ(parse_tax_category(c.text, r), c.want) << c.text;
    EXPECT_EQ(rate_text(16), "16%");
    EXPECT_EQ(rate_text(12.5), "12.5%");
}

// Dots and hyphens are optional on input, and accepted text comes back in one spelling. With V,
// eight digits pass without a check digit and a ninth is taken as one, while J with only eight is
// refused.
TEST(ClientDocumentCheck, LettersDigitsAndTheRifCheckDigit) {
    struct Case {
        const char* text;
        bool ok;
        const char* normalizado;  // or the start of the error
    } cases[] = {
        {"V-12345678", true, "V-12345678"},
        {"v12.345.678", true, "V-12345678"},
        {"E-84123456", true, "E-84123456"},
        {"V-12345678-1", true, "V-12345678-1"},   // a natural person's RIF: 4×1 + … → 1
        {"V123456781", true, "V-12345678-1"},
        {"V-12345678-2", false, "El dígito verificador"},
        {"J-30123456-1", true, "J-30123456-1"},
        {"J301234561", true, "J-30123456-1"},
        {"J-30123456-7", false, "El dígito verificador"},
        {"J-30123456", false, "Un RIF J lleva dígito verificador"},
        {"G-20000001-5", true, "G-20000001-5"},
        {"P-0123456789", true, "P-0123456789"},
        {"X-123", false, "El documento debe empezar"},
        {"V-12A45", false, "Después de la letra"},
        {"", false, "Indique el documento"},
        {"V-123456789012", false, "El número del documento tiene demasiados"},
    };
    for (const Case& c : cases) {
        ClientDocument d = check_client_document(c.text);
        EXPECT_EQ(d.ok, c.ok) << c.text << ": " << d.error;
        // `rfind` with position 0 can match only at the very start, so this is a starts-with test:
        // the message may go on after the expected words.
        if (c.ok) EXPECT_EQ(d.normalizado, c.normalizado) << c.text;
        else EXPECT_EQ(d.error.rfind(c.normalizado, 0), 0u) << c.text << ": " << d.error;
    }
    // J counts as 3, so 4×3 plus the digits weighted 3, 2, 7, 6, 5, 4, 3, 2 is 12 + 86 = 98; 98
    // mod 11 = 10 and 11 − 10 = 1.
    EXPECT_EQ(rif_check_digit('J', "30123456"), 1);
    // A letter with no RIF value gives -1, which no real digit can equal.
    EXPECT_EQ(rif_check_digit('X', "30123456"), -1);
}

TEST(CatalogueIva, TheIvaColumnReadsLettersNamesAndRatesAndTheExportWritesTheLetter) {
    CatalogueFile f = parse_catalogue_csv("Código;Nombre;Precio Compra;Precio Venta;Stock;IVA\n"
                                          "A;Arroz;1;2;3;E\n"
                                          "B;Jabón;1;2;3;16\n"
                                          "C;Pasta;1;2;3;reducida\n"
                                          "D;Whisky;1;2;3;31%\n"
                                          "F;Raro;1;2;3;12\n"
                                          "G;Sin dato;1;2;3;\n");
    ASSERT_TRUE(f.fatal.empty()) << f.fatal;
    EXPECT_TRUE(f.has_iva);
    // Six data rows go in and five come out: 12 matches no rate, so Raro is left out while the row
    // after it is still read. `rows[4]` is therefore Sin dato.
    ASSERT_EQ(f.rows.size(), 5u);
    EXPECT_EQ(f.rows[0].iva, std::optional<char>('E'));
    EXPECT_EQ(f.rows[1].iva, std::optional<char>('G'));
    EXPECT_EQ(f.rows[2].iva, std::optional<char>('R'));
    EXPECT_EQ(f.rows[3].iva, std::optional<char>('A'));
    EXPECT_EQ(f.rows[4].iva, std::nullopt);  // empty: the product keeps its own
    ASSERT_EQ(f.errors.size(), 1u);
    EXPECT_EQ(f.errors[0].line, 6);
    EXPECT_NE(f.errors[0].reason.find("el IVA «12»"), std::string::npos) << f.errors[0].reason;
    CatalogueRow r{0, "P-1", "Pasta", 1, 2, 3, "Unidad", "Víveres", 'R'};
    std::string text = write_catalogue_csv({r});
    EXPECT_NE(text.find("Categoría;IVA\r\n"), std::string::npos);
    EXPECT_NE(text.find(";Víveres;R\r\n"), std::string::npos);
    EXPECT_EQ(parse_catalogue_csv(text).rows.at(0).iva, std::optional<char>('R'));
}
