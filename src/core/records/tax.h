#pragma once
#include <optional>
#include <string>
#include <vector>

namespace vendara {

// IVA categories a product carries (`producto_impuesto`): exento, general, reducida and
// adicional (luxury goods: the total rate, general plus the additional part).
inline constexpr char IVA_EXENTO = 'E';
inline constexpr char IVA_GENERAL = 'G';
inline constexpr char IVA_REDUCIDA = 'R';
inline constexpr char IVA_ADICIONAL = 'A';

// Whether `c` is one of the four letters.
inline bool is_tax_category(char c) {
    return c == IVA_EXENTO || c == IVA_GENERAL || c == IVA_REDUCIDA || c == IVA_ADICIONAL;
}

// The rates in force on a day, in percent.
struct TaxRates {
    double general = 16;
    double reducida = 8;
    double adicional = 31;
    // The rate of a category; 0 for exento and for a letter that is none of the four.
    double of(char categoria) const {
        switch (categoria) {
            case IVA_GENERAL: return general;
            case IVA_REDUCIDA: return reducida;
            case IVA_ADICIONAL: return adicional;
            default: return 0;
        }
    }
};

// One configured rate: its key (`iva_general`, `iva_reducida`, `iva_adicional`), the rate and the
// first day ("YYYY-MM-DD") it applies to.
struct TaxRateEntry {
    std::string clave;
    double alicuota = 0;
    std::string vigente_desde;
};

// The tax configuration as the settings tab shows it.
struct TaxSettings {
    TaxRates vigentes;                  // in force today
    std::vector<TaxRateEntry> historial;  // every configured rate, newest first
    bool precios_incluyen_iva = true;   // shelf prices already hold the tax
    char categoria_defecto = IVA_GENERAL;  // what a new or imported product without one takes
};

// A sale's (or a void's) figures per category, in dollars, each to the cent: the exempt amount,
// and base and tax per rate. exento + every base + every tax = total.
struct TaxBreakdown {
    double exento = 0;
    double base_general = 0, iva_general = 0, alicuota_general = 0;
    double base_reducida = 0, iva_reducida = 0, alicuota_reducida = 0;
    double base_adicional = 0, iva_adicional = 0, alicuota_adicional = 0;
    double total = 0;  // with tax; IGTF is not part of it

    double iva_total() const { return iva_general + iva_reducida + iva_adicional; }
    double base_total() const { return base_general + base_reducida + base_adicional; }
};

// A day's (or a period's) IVA figures of the sales that stand, voids netted on the day of
// the void, for the closure and the sales report.
struct DailyTaxTotals {
    std::string fecha;  // "YYYY-MM-DD"; empty for the period's total
    TaxBreakdown montos;
    double igtf = 0;
};

// One row of the "Libro de Ventas": a sale or a void (negative figures).
struct SalesBookRow {
    std::string fecha;          // "YYYY-MM-DD"
    std::string documento;      // the sale's code
    std::string tipo;           // "Venta", "Anulación" or "Resumen diario"
    std::string numero_control;  // the fiscal machine's number, when one gave it
    std::string cliente_rif;
    std::string cliente_nombre;
    TaxBreakdown montos;
    double igtf = 0;
    int ventas = 1;  // the sales a daily summary row holds
    double tasa = 1;  // the sale's bolívares per dollar (a summary row: its first sale's)
    // The same figures in bolívares at each sale's own rate.
    TaxBreakdown montos_bs;
    double igtf_bs = 0;
};

// A month's sales book.
struct SalesBook {
    int anio = 0;
    int mes = 0;
    std::vector<SalesBookRow> filas;  // in date order
    TaxBreakdown totales;
    double igtf = 0;
    TaxBreakdown totales_bs;
    double igtf_bs = 0;
};

}  // namespace vendara
