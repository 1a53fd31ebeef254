/*
 * Tries a real table creation on a SQLite store and undoes it; other engines return untouched.
 */
#include "db/write_check.h"

#include "db/transaction.h"

namespace vendara {

void check_store_writable(UniversalConnection& conn) {
    if (conn.engine() != "sqlite") return;
    Transaction tx(conn);
    conn.execute("CREATE TABLE vendara_prueba_escritura (x INTEGER)");
    tx.rollback();
}

}  // namespace vendara
