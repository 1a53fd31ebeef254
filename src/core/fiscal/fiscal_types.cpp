/*
 * Maps the fiscal enums to the names kept in settings and the outbox, and to the cashier's
 * messages.
 */
#include "fiscal/fiscal_types.h"

namespace vendara::fiscal {

std::string protocol_name(Protocol p) {
    switch (p) {
        case Protocol::Hka: return "hka";
        case Protocol::Pnp: return "pnp";
        default: return "none";
    }
}

// Matches exact spellings, including those protocol_name writes. Empty text means None, while an
// unknown name gives nullopt so the caller can tell the two apart.
std::optional<Protocol> parse_protocol(const std::string& s) {
    if (s == "hka" || s == "HKA") return Protocol::Hka;
    if (s == "pnp" || s == "PnP" || s == "PNP") return Protocol::Pnp;
    if (s.empty() || s == "none" || s == "ninguna") return Protocol::None;
    return std::nullopt;
}

bool is_tax_category(char c) { return c == 'E' || c == 'G' || c == 'R' || c == 'A'; }

// The outbox stores these names in df_tipo and compares against them, so changing one would stop
// existing rows from being found.
std::string kind_name(DocumentKind k) { return k == DocumentKind::Invoice ? "factura" : "nota_credito"; }

std::string error_message(FiscalErrorKind k) {
    switch (k) {
        case FiscalErrorKind::None: return "";
        case FiscalErrorKind::NoResponse: return "Impresora no responde";
        case FiscalErrorKind::PaperOut: return "Impresora sin papel";
        case FiscalErrorKind::ZRequired: return "Se requiere reporte Z";
        case FiscalErrorKind::Rejected: return "La impresora fiscal rechazó el documento";
        case FiscalErrorKind::Checksum: return "Error de comunicación con la impresora fiscal";
        case FiscalErrorKind::Port: return "No se pudo abrir el puerto de la impresora fiscal";
        case FiscalErrorKind::Busy: return "Impresora ocupada";
        case FiscalErrorKind::FiscalMemory: return "Memoria fiscal llena o dañada";
    }
    // Each kind has its case above, so only a value outside the enum gets here.
    return "";
}

}  // namespace vendara::fiscal
