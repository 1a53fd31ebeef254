#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/value.h"
#include "records/catalogue.h"
#include "records/product.h"

namespace vendara {

struct CatalogueRowError {
    int line = 0;
    std::string reason;  // a Spanish sentence, e.g. "el precio de venta no es un número («abc»)"
};

// What a catalogue file holds: its good rows and the reason of every bad one, both in file order.
struct CatalogueFile {
    std::string encoding;  // "UTF-8" or "Windows-1252"
    char delimiter = ',';
    bool has_unit = false;
    bool has_category = false;
    bool has_iva = false;
    std::vector<CatalogueRow> rows;
    std::vector<CatalogueRowError> errors;
    // Set when the file cannot be read as a catalogue at all (no header, a required column
    // missing); rows and errors are then empty.
    std::string fatal;
};

// Reads a catalogue in CSV: UTF-8 (with or without a byte-order mark) or, when the bytes are not
// UTF-8, Windows-1252; comma or semicolon separated, as the header row shows; quoted fields may
// hold separators and line breaks. The header names the columns in any order and letter case,
// with or without accents: code ("Código"), name ("Nombre"), purchase price ("Precio Compra"),
// selling price ("Precio Venta") and stock ("Stock") are required; unit ("Unidad") and category
// ("Categoría") and IVA ("IVA": E, G, R, A, the category's name or its rate) may be left out. Amounts
// are read as a person types them (decimal comma or point); an empty price is a bad row, an empty
// stock counts as 0. Blank lines are skipped.
CatalogueFile parse_catalogue_csv(std::string_view bytes);

// The catalogue as a file that parse_catalogue_csv reads back unchanged: UTF-8 with a
// byte-order mark (so spreadsheets see the accents), semicolon separated, decimal commas,
// CRLF line ends, every column present. A text that a spreadsheet would run as a formula (it
// starts with =, +, -, @) gets a leading apostrophe, which the reader drops.
std::string write_catalogue_csv(const std::vector<CatalogueRow>& rows);
// The store's products as catalogue rows; a product without a category gets an empty one.
std::vector<CatalogueRow> catalogue_rows_from_products(const std::vector<Product>& products);

// The largest price or stock a catalogue row may carry.
inline constexpr double CATALOGUE_MAX_AMOUNT = 1e9;

}  // namespace vendara
