#pragma once
#include "db/connection.h"

namespace vendara {

// Whether the SQLite store behind `conn` takes writes, tried the cheap way: a writing
// transaction that makes a table and rolls it back, so the write lock and the file are tried
// and nothing is left behind. Throws the engine's DbError when it does not take them (a file or
// folder without write permission, a read-only mount, a full disk). Does nothing on MySQL,
// whose writes are the server's to allow.
void check_store_writable(UniversalConnection& conn);

}  // namespace vendara
