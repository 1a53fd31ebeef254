#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vendara {

// One document the fiscal outbox holds for a stored sale.
struct FiscalDocumentRecord {
    int64_t id = 0;
    std::string venta_codigo;
    std::string tipo;    // "factura" or "nota_credito"
    std::string estado;  // "pendiente", "fallido" (tried, still waiting) or "impreso"
    std::string numero;  // the machine's number, once printed
    std::string serial;  // the machine's serial, once printed
    std::optional<int64_t> numero_z;  // the Z the document falls in
    int64_t intentos = 0;
    std::string ultimo_error;
    std::optional<int64_t> numero_previo;  // the machine's last number just before the latest try
    std::string creado;
    std::string impreso;
};

inline constexpr const char* FISCAL_PENDING = "pendiente";
inline constexpr const char* FISCAL_FAILED = "fallido";
inline constexpr const char* FISCAL_PRINTED = "impreso";

// What one run through the outbox did.
struct FiscalIssueReport {
    int printed = 0;
    int failed = 0;
    int waiting = 0;          // still pending or failed afterwards
    std::string message;      // the Spanish reason of the last failure, empty when none
    std::vector<std::string> numbers;  // numbers printed in this run, in order
};

}  // namespace vendara
