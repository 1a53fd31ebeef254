#pragma once
#include <exception>
#include <string>

#include "db/value.h"

namespace vendara {

// The kind of a MySQL client or server error number, and of an SQLite result code.
DbFault mysql_fault(unsigned error_number);
DbFault sqlite_fault(int result_code);

// A server that keeps, in its cache of open tables, a copy of a table whose triggers did not
// parse when it was opened ("Unknown trigger has an error in its body", the trigger file itself
// sound) fails every write to that table on that server until the copy leaves the cache, which
// can take seconds; a Galera node under load has been seen to. The server reports it as a
// syntax error (1064) at the write; 1710 and 1711 are its own numbers for the same words.
bool stale_trigger_copy(const std::exception& e);

// The connection broke at a point where the server may or may not have done what it was sent:
// after a COMMIT, the work may stand or not, and only a look on another connection can tell.
bool outcome_unknown(const std::exception& e);

// What the operator reads for a failed write: an engine fault becomes one Spanish sentence that
// says what to do; anything else (a store's own refusal, written for the operator already) is
// its own text, unchanged. The engine's text belongs in the log, never on the screen.
std::string fault_message(const std::exception& e);

// The sentences, for the places (and tests) that need one by name.
inline constexpr const char* DISK_FULL_MESSAGE =
    "No queda espacio en el disco para guardar los datos. Libere espacio y vuelva a intentarlo.";
inline constexpr const char* READ_ONLY_MESSAGE =
    "La base de datos está en modo de solo lectura: no se puede guardar. Revise los permisos de la carpeta de datos.";
inline constexpr const char* CANNOT_CONNECT_MESSAGE =
    "No se pudo conectar con el servidor de base de datos. Revise la red y que el servidor esté encendido.";
inline constexpr const char* LOST_CONNECTION_MESSAGE =
    "Se perdió la conexión con el servidor de base de datos. Vuelva a intentarlo.";
inline constexpr const char* CLIENT_FAULT_MESSAGE =
    "Falló la comunicación con el servidor de base de datos. Vuelva a intentarlo.";
inline constexpr const char* CONFLICT_MESSAGE =
    "Otra terminal estaba guardando lo mismo en ese momento y no se pudo completar. Vuelva a intentarlo.";
inline constexpr const char* STALE_TABLE_MESSAGE =
    "El servidor de base de datos no pudo abrir la tabla de productos en este momento. Vuelva a intentarlo.";
inline constexpr const char* BUSY_MESSAGE =
    "La base de datos está ocupada por otra terminal. Espere un momento y vuelva a intentarlo.";

}  // namespace vendara
