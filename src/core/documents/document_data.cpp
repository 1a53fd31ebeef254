/*
 * Builds the structs that documents print from database rows read by column name. A report row is
 * cut from the sale record, so both show the same values for a sale.
 */
#include "documents/document_data.h"

namespace vendara {

namespace {
std::string text_of(const Row& row, std::string_view name) {
    const Value* v = row.find(name);
    return v ? v->as_text() : std::string();
}
// A column that find does not return reads as 0.0, so a missing amount looks the same as a stored
// zero.
double number_of(const Row& row, std::string_view name) {
    const Value* v = row.find(name);
    return v ? v->as_double() : 0.0;
}
}  // namespace

BusinessConfig business_config_from_row(const Row& config) {
    return BusinessConfig{text_of(config, "empresa_nombre"), text_of(config, "empresa_rif"),
                          text_of(config, "empresa_direccion"), text_of(config, "empresa_telefono")};
}

// The choice of method rests on has alone: when it is true, an empty metodo is kept and venta_tipo
// is not tried.
SaleRecord sale_record_from_row(const Row& sale) {
    return SaleRecord{text_of(sale, "venta_codigo"), text_of(sale, "fecha_completa"),
                      text_of(sale, "usuario_nombre"), number_of(sale, "venta_total"),
                      number_of(sale, "total_bs"),
                      // The tender methods when the read joined them, else the sale type.
                      sale.has("metodo") ? text_of(sale, "metodo") : text_of(sale, "venta_tipo"),
                      number_of(sale, "tasa_cambio")};
}

ReportRow report_row_from_row(const Row& sale) {
    SaleRecord s = sale_record_from_row(sale);
    return ReportRow{s.venta_codigo, s.fecha_completa, s.usuario_nombre, s.venta_total, s.total_bs, s.venta_tipo};
}

}  // namespace vendara
