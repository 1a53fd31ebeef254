/*
 * Feeds catalogue text to the CSV reader and checks the three things it can return: accepted rows,
 * errors tied to a file row, or one fatal message that refuses the whole file. Delimiter, encoding
 * and column order are worked out from the text itself, and units are brought to the system's own
 * names. The writer is tested through the reader, since an export must come back with the same
 * values. The code page helpers are tested directly at the end, because reading files that are not
 * UTF-8 rests on them.
 */
#include <gtest/gtest.h>

#include "util/constants.h"

#include "services/catalogue_csv.h"
#include "util/strings.h"

namespace vendara {
namespace {

// Reduces the errors to their row numbers, in the order they were reported, so one comparison
// covers both which rows failed and their order.
std::vector<int> error_lines(const CatalogueFile& f) {
    std::vector<int> out;
    for (const auto& e : f.errors) out.push_back(e.line);
    return out;
}

TEST(CatalogueCsv, ReadsCommaAndSemicolonFilesWithHeadersInAnyOrderAndSpelling) {
    struct Case {
        const char* what;
        std::string text;
        char delimiter;
    };
    // The three texts describe the same product, so one set of expectations serves them all. They
    // differ in delimiter, decimal mark, line ending, column order, quoting and the case of the
    // unit.
    const Case cases[] = {
        {"comma, decimal point",
         "codigo,nombre,precio_compra,precio_venta,stock,unidad,categoria\n"
         "7591001,Harina PAN,1.10,1.35,48,Unidad,Víveres\n",
         ','},
        {"semicolon, decimal comma, accents and capitals in the header, CRLF",
         "Código;Nombre;Precio Compra ($);Precio Venta ($);Stock;Unidad;Categoría\r\n"
         "7591001;Harina PAN;1,10;1,35;48;unidad;Víveres\r\n",
         ';'},
        {"columns in another order, quoted fields",
         "Categoría,Stock,Nombre,Código,Precio Venta,Precio Compra,Unidad\n"
         "\"Víveres\",48,\"Harina PAN\",\"7591001\",\"1,35\",\"1,10\",UNIDAD\n",
         ','},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CatalogueFile f = parse_catalogue_csv(c.text);
        ASSERT_TRUE(f.fatal.empty()) << f.fatal;
        EXPECT_EQ(f.delimiter, c.delimiter);
        EXPECT_EQ(f.encoding, "UTF-8");
        ASSERT_EQ(f.rows.size(), 1u);
        EXPECT_TRUE(f.errors.empty());
        const auto& r = f.rows[0];
        // The header counts as row 1, so the first product is on row 2, the number a user sees in
        // a spreadsheet.
        EXPECT_EQ(r.line, 2);
        EXPECT_EQ(r.code, "7591001");
        EXPECT_EQ(r.name, "Harina PAN");
        EXPECT_DOUBLE_EQ(r.purchase_price, 1.10);
        EXPECT_DOUBLE_EQ(r.selling_price, 1.35);
        EXPECT_DOUBLE_EQ(r.stock, 48);
        EXPECT_EQ(r.unit, std::optional<std::string>("Unidad"));
        EXPECT_EQ(r.category, std::optional<std::string>("Víveres"));
    }
}

TEST(CatalogueCsv, CapitalAccentedHeadingsAndUnitsFoldLikeTheSearch) {
    CatalogueFile f = parse_catalogue_csv(
        "CÓDIGO;NOMBRE DEL PRODUCTO;PRECIO COMPRA;PRECIO VENTA;EXISTENCIA;UNIDAD DE MEDIDA;CATEGORÍA\n"
        "K1;Kerosén;2;3;4;GALÓN;Ferretería\n"
        "K2;Cloro;1;2;3;Kgs.;Limpieza\n");
    ASSERT_TRUE(f.fatal.empty()) << f.fatal;
    ASSERT_EQ(f.rows.size(), 2u);
    EXPECT_TRUE(f.errors.empty());
    EXPECT_EQ(f.rows[0].code, "K1");
    EXPECT_EQ(f.rows[0].name, "Kerosén");
    EXPECT_DOUBLE_EQ(f.rows[0].stock, 4);
    // The unit comes back under the system's name, Galon without an accent, while free text such
    // as the name and category keeps its accents.
    EXPECT_EQ(f.rows[0].unit, std::optional<std::string>("Galon"));
    EXPECT_EQ(f.rows[0].category, std::optional<std::string>("Ferretería"));
    EXPECT_EQ(f.rows[1].unit, std::optional<std::string>("Kilogramo"));
}

TEST(CatalogueCsv, WindowsCodePageAndByteOrderMarkAreRead) {
    // "Café" and "Víveres" as Excel writes them on a Spanish Windows.
    std::string cp = "codigo;nombre;precio compra;precio venta;stock;categoria\r\nC1;Caf\xE9 \x80;1;2;3;V\xEDveres\r\n";
    CatalogueFile f = parse_catalogue_csv(cp);
    ASSERT_TRUE(f.fatal.empty()) << f.fatal;
    // A lone E9 or ED byte followed by a plain letter or a space is not valid UTF-8, so the text
    // is read as Windows-1252, where 80 is the euro sign.
    EXPECT_EQ(f.encoding, "Windows-1252");
    ASSERT_EQ(f.rows.size(), 1u);
    EXPECT_EQ(f.rows[0].name, "Café €");
    EXPECT_EQ(f.rows[0].category, std::optional<std::string>("Víveres"));
    // No unit column: the row carries none, so an existing product keeps its own.
    EXPECT_FALSE(f.has_unit);
    // No value at all is different from an empty cell: where the column exists, an empty unit is
    // read as Unidad.
    EXPECT_FALSE(f.rows[0].unit.has_value());

    // The literal is split after the byte order mark because the C of Código is a hex digit and
    // would be taken into the \xBF escape. The mark has to be dropped on reading, or the first
    // heading would not be recognised as the code column.
    CatalogueFile bom = parse_catalogue_csv("\xEF\xBB\xBF" "Código,Nombre,Precio Compra,Precio Venta,Stock\nA,Añil,1,2,3\n");
    ASSERT_TRUE(bom.fatal.empty()) << bom.fatal;
    EXPECT_EQ(bom.encoding, "UTF-8");
    EXPECT_EQ(bom.rows.at(0).code, "A");
    EXPECT_EQ(bom.rows.at(0).name, "Añil");
    EXPECT_FALSE(bom.has_category);
}

TEST(CatalogueCsv, EveryBadRowIsNamedWithItsFileRowAndReason) {
    std::string text =
        "Código;Nombre;Precio Compra;Precio Venta;Stock;Unidad;Categoría\n"  // 1
        "A1;Bueno;1;2;3;Unidad;X\n"                                           // 2
        ";Sin código;1;2;3;Unidad;X\n"                                        // 3
        "A3;;1;2;3;Unidad;X\n"                                                // 4
        "\n"                                                                  // 5 blank, skipped
        "A5;Precio texto;1;abc;3;Unidad;X\n"                                  // 6
        "A6;Negativo;-1;2;3;Unidad;X\n"                                       // 7
        "A7;Enorme;1;2;1000000001;Unidad;X\n"                                 // 8
        "A8;Unidad rara;1;2;3;Quintal;X\n"                                    // 9
        "A1;Repetido;1;2;3;Unidad;X\n"                                        // 10
        "A10;\"Nombre con\nsalto\";1;2;3;kg;X\n"                              // 11-12
        "A11;Columnas de más;1;2;3;Unidad;X;sobra\n"                          // 13
        "A12;Exponente;1e3;2;3;Unidad;X\n"                                    // 14
        "A13;Stock vacío cuenta cero;1;2;;;\n"                                // 15
        "A14;Separadores al final;1;2;3;Unidad;X;;\n"                         // 16
        "A15;Sin precio de venta;1;;3;Unidad;X\n"                             // 17
        "A16;Sin costo;;2;3;Unidad;X\n";                                      // 18
    CatalogueFile f = parse_catalogue_csv(text);
    ASSERT_TRUE(f.fatal.empty()) << f.fatal;
    EXPECT_EQ(error_lines(f), (std::vector<int>{3, 4, 6, 7, 8, 9, 10, 13, 14, 17, 18}));
    std::vector<std::string> reasons;
    for (const auto& e : f.errors) reasons.push_back(e.reason);
    EXPECT_EQ(reasons[0], "el código está vacío");
    EXPECT_EQ(reasons[1], "el nombre está vacío");
    EXPECT_EQ(reasons[2], "el precio de venta no es un número («abc»)");
    EXPECT_EQ(reasons[3], "el precio de compra no puede ser negativo («-1»)");
    EXPECT_EQ(reasons[4], "el stock es demasiado grande («1000000001»)");
    EXPECT_EQ(reasons[5], "la unidad «Quintal» no es una de las unidades del sistema");
    // The first A1 stays accepted and the repeated one is refused, naming the row where the code
    // was first seen.
    EXPECT_EQ(reasons[6], "el código «A1» ya aparece en la fila 2");
    // Row 13 has text in its eighth cell. Row 16 has nine cells, but the extra two are empty and
    // it is accepted.
    EXPECT_EQ(reasons[7], "tiene 8 columnas y el encabezado 7");
    // Exponents are refused even though 1e3 is a number to most parsers.
    EXPECT_EQ(reasons[8], "el precio de compra no es un número («1e3»)");
    EXPECT_EQ(reasons[9], "el precio de venta está vacío");
    EXPECT_EQ(reasons[10], "el precio de compra está vacío");

    ASSERT_EQ(f.rows.size(), 4u);
    // A record that spans several lines is known by the first of them.
    EXPECT_EQ(f.rows[1].line, 11);
    EXPECT_EQ(f.rows[1].name, "Nombre con\nsalto");
    EXPECT_EQ(f.rows[1].unit, std::optional<std::string>("Kilogramo"));
    EXPECT_EQ(f.rows[2].line, 15);
    // Row 15 leaves stock, unit and category empty and is still accepted: they become 0, Unidad
    // and an empty category. Empty prices are errors instead, as rows 17 and 18 show.
    EXPECT_DOUBLE_EQ(f.rows[2].stock, 0);
    EXPECT_DOUBLE_EQ(f.rows[2].selling_price, 2);
    EXPECT_EQ(f.rows[2].unit, std::optional<std::string>("Unidad"));
    EXPECT_EQ(f.rows[2].category, std::optional<std::string>(""));
    EXPECT_EQ(f.rows[3].line, 16);
}

TEST(CatalogueCsv, UnitsAreReadInTheirCommonSpellings) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"Litro", "Litro"},   {"lt", "Litro"},         {"L", "Litro"},      {"ml", "Mililitro"},
        {"Bulto", "Bulto"},   {"bto", "Bulto"},        {"Caja", "Caja"},    {"cja", "Caja"},
        {"Paquete", "Paquete"}, {"paq", "Paquete"},    {"Docena", "Docena"}, {"Gramo", "Gramo"},
        {"gr", "Gramo"},      {"KG", "Kilogramo"},     {"und", "Unidad"},   {"Unid.", "Unidad"},
        {"Mililitro", "Mililitro"}, {"", "Unidad"},
    };
    std::string text = "Código;Nombre;Precio Compra;Precio Venta;Stock;Unidad\n";
    // Each line gets its own code, U0, U1 and so on, because a repeated code would be refused as a
    // duplicate before its unit could be compared.
    for (size_t i = 0; i < cases.size(); ++i)
        text += "U" + std::to_string(i) + ";Producto;1;2;3;" + cases[i].first + "\n";
    CatalogueFile f = parse_catalogue_csv(text);
    ASSERT_TRUE(f.errors.empty()) << f.errors[0].reason;
    ASSERT_EQ(f.rows.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(f.rows[i].unit.value_or("?"), cases[i].second) << cases[i].first;
    // Asked with the system's unit names, as the reader returns them, not with the spellings found
    // in files.
    for (const char* u : {"Kilogramo", "Libra", "Gramo"}) EXPECT_TRUE(is_sold_by_weight(u)) << u;
    for (const char* u : {"Litro", "Unidad", "Bulto"}) EXPECT_FALSE(is_sold_by_weight(u)) << u;
}

TEST(CatalogueCsv, AFileThatIsNoCatalogueIsRefusedWhole) {
    EXPECT_EQ(parse_catalogue_csv("").fatal, "El archivo está vacío.");
    CatalogueFile f = parse_catalogue_csv("nombre,precio\nHarina,1\n");
    // Precio Venta is not among the missing columns: a heading that says just "precio" is accepted
    // as the selling price.
    EXPECT_NE(f.fatal.find("Faltan columnas en la fila de encabezado: Código, Precio Compra, Stock."),
              std::string::npos)
        << f.fatal;
    EXPECT_TRUE(f.rows.empty());
    EXPECT_TRUE(f.errors.empty());
}

TEST(CatalogueCsv, AnExportReadsBackUnchanged) {
    // The rows gather what is awkward to write: the delimiter, quotes and a line break inside a
    // cell, three decimals, a very large price, and text beginning with =, +, -, @ or an
    // apostrophe. Their line number is 0 and is not compared.
    std::vector<CatalogueRow> rows = {
        {0, "7591001", "Harina PAN; blanca", 1.1, 1.35, 48, "Unidad", "Víveres"},
        {0, "QUESO-1", "Queso \"llanero\"", 4.5, 5.8, 7.525, "Kilogramo", ""},
        {0, " 007", "Línea\r\nnueva", 0, 1000000000, 0.001, "Libra", "Charcutería, fina"},
        {0, "=1+1", "=HYPERLINK(\"http://x\")", 1, 2, 3, "Unidad", "@Ofertas"},
        {0, "-5", "+Extra", 1, 2, 3, "Unidad", "'Comillas"},
    };
    std::string text = write_catalogue_csv(rows);
    // The export opens with the UTF-8 byte order mark, which spreadsheets use to recognise the
    // encoding.
    EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    // Numbers use a decimal comma, so the semicolon has to be the delimiter; a name that contains
    // one is quoted.
    EXPECT_NE(text.find("\r\n7591001;\"Harina PAN; blanca\";1,1;1,35;48;Unidad;Víveres;G\r\n"), std::string::npos);
    EXPECT_NE(text.find("QUESO-1;\"Queso \"\"llanero\"\"\";4,5;5,8;7,525;Kilogramo;;G\r\n"), std::string::npos);
    // Nothing a spreadsheet would run as a formula starts a cell.
    EXPECT_NE(text.find("\r\n'=1+1;\"'=HYPERLINK(\"\"http://x\"\")\";1;2;3;Unidad;'@Ofertas;G\r\n"), std::string::npos);
    // The apostrophe goes before the first character of the text. When the cell also needs quoting
    // it sits inside the quotes, as in the HYPERLINK name above.
    EXPECT_NE(text.find("\r\n'-5;'+Extra;"), std::string::npos);
    CatalogueFile back = parse_catalogue_csv(text);
    ASSERT_TRUE(back.fatal.empty()) << back.fatal;
    ASSERT_TRUE(back.errors.empty()) << back.errors[0].reason;
    ASSERT_EQ(back.rows.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].code);
        // Cells are trimmed on reading, so a code with a leading blank comes back without it.
        EXPECT_EQ(back.rows[i].code, trim(rows[i].code));
        // Compared exactly, so the reader has to take off the apostrophe the writer added, yet
        // keep the one that belongs to 'Comillas.
        EXPECT_EQ(back.rows[i].name, rows[i].name);
        EXPECT_DOUBLE_EQ(back.rows[i].purchase_price, rows[i].purchase_price);
        EXPECT_DOUBLE_EQ(back.rows[i].selling_price, rows[i].selling_price);
        EXPECT_DOUBLE_EQ(back.rows[i].stock, rows[i].stock);
        EXPECT_EQ(back.rows[i].unit, rows[i].unit);
        EXPECT_EQ(back.rows[i].category, rows[i].category);
    }
}

TEST(CatalogueCsv, WindowsCodePageConversionBothWays) {
    std::string all;
    // The counter is an int because an unsigned char could not go past 0xFF and the loop would not
    // end. DEL and the five bytes Windows-1252 leaves undefined are skipped, which leaves 218
    // bytes for the round trip.
    for (int b = 0x20; b <= 0xFF; ++b)
        if (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D && b != 0x7F) all += static_cast<char>(b);
    std::string utf8 = cp1252_to_utf8(all);
    EXPECT_TRUE(is_valid_utf8(utf8));
    EXPECT_EQ(utf8_to_cp1252(utf8), all);
    // The undefined byte 81 becomes the replacement character, from which the original byte cannot
    // be recovered; that is why such bytes are kept out of the round trip above.
    EXPECT_EQ(cp1252_to_utf8("\x80\x81"), "€\xEF\xBF\xBD");
    // E9 announces a three-byte sequence, but the text ends right after it.
    EXPECT_FALSE(is_valid_utf8("Caf\xE9"));
    EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));      // overlong "/"
    EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));  // a surrogate
    EXPECT_TRUE(is_valid_utf8("Año €"));
}

}  // namespace
}  // namespace vendara
