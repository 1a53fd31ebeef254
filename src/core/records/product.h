#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vendara {

// A catalogue product as every list, form and picker reads it. A value the row leaves empty
// (null) reads as 0 or an empty text.
struct Product {
    int64_t id = 0;
    std::string codigo;
    std::string nombre;
    double precio_compra = 0;
    double precio_venta = 0;  // producto_precio_venta_1
    double margen = 0;        // producto_margen_utilidad, percent
    double stock = 0;         // as stored
    std::string unidad;       // producto_tipo_unidad
    std::optional<std::string> categoria;  // none without an existing category
    char impuesto = 'G';  // producto_impuesto: E exento, G general, R reducida, A adicional
    double stock_minimo = 0;  // producto_stock_minimo; 0: the business's default applies

    bool operator==(const Product&) const = default;
};

// A product category.
struct Category {
    int64_t id = 0;
    std::string nombre;
    std::string ubicacion;

    bool operator==(const Category&) const = default;
};

// The catalogue figures of the inventory view.
struct InventoryKpis {
    int64_t total_items = 0;
    double inventory_value = 0;  // sum of purchase price x stock, 2 decimals
    int64_t low_stock_count = 0;
    // Left empty by get_inventory_kpis (the figure is a count); the list is get_low_stock_list.
    std::vector<Product> low_stock_items;
};

}  // namespace vendara
