#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace vendara {

// A client as the client list shows it, positional: id, name, document, phone, credit limit,
// open balance (sum of the client's pending receivables), stored credit days, status.
struct ClientListRow {
    int64_t cliente_id = 0;
    std::string cliente_nombre;
    std::string cliente_numero_documento;
    std::string cliente_telefono;
    double cliente_limite_credito = 0;
    double saldo = 0;
    int64_t dias = 0;
    std::string cliente_estado;
};

// One client as the client form edits it. A column the row leaves empty (null) reads as an
// empty text or as none.
struct Client {
    int64_t cliente_id = 0;
    std::string cliente_nombre;
    std::string cliente_numero_documento;  // "V-12345678"; empty when none is stored
    std::string cliente_telefono;
    std::string cliente_direccion;
    std::optional<double> cliente_limite_credito;
    std::optional<int64_t> cliente_dias_credito;
    std::string cliente_estado;
};

}  // namespace vendara
