#include "db/fault.h"

#include <sqlite3.h>

#include <string_view>

namespace vendara {

DbFault mysql_fault(unsigned n) {
    switch (n) {
        case 2002:  // can't connect through the socket
        case 2003:  // can't connect to the host
        case 2005:  // unknown host
            return DbFault::CannotConnect;
        case 2006:  // server has gone away
        case 2013:  // lost connection during query
        case 2055:  // lost connection, system error
            return DbFault::LostConnection;
        case 1213:  // deadlock found, or a write set that lost certification on a cluster
        case 1047:  // WSREP has not yet prepared node for application use
        case 1205:  // lock wait timeout exceeded
            return DbFault::Conflict;
        default:
            return n >= 2000 && n < 3000 ? DbFault::ClientSide : DbFault::Other;
    }
}

DbFault sqlite_fault(int rc) {
    switch (rc & 0xFF) {
        case SQLITE_FULL: return DbFault::DiskFull;
        case SQLITE_READONLY: return DbFault::ReadOnly;
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return DbFault::Busy;
        default: return DbFault::Other;
    }
}

bool stale_trigger_copy(const std::exception& e) {
    auto* db = dynamic_cast<const DbError*>(&e);
    if (!db) return false;
    const int code = db->code();
    return (code == 1064 || code == 1710 || code == 1711) &&
           std::string_view(db->what()).find("has an error in its body") != std::string_view::npos;
}

bool outcome_unknown(const std::exception& e) {
    auto* db = dynamic_cast<const DbError*>(&e);
    return db && (db->kind() == DbFault::LostConnection || db->kind() == DbFault::ClientSide);
}

std::string fault_message(const std::exception& e) {
    auto* db = dynamic_cast<const DbError*>(&e);
    if (!db) return e.what();
    if (stale_trigger_copy(e)) return STALE_TABLE_MESSAGE;
    switch (db->kind()) {
        case DbFault::CannotConnect: return CANNOT_CONNECT_MESSAGE;
        case DbFault::LostConnection: return LOST_CONNECTION_MESSAGE;
        case DbFault::ClientSide: return CLIENT_FAULT_MESSAGE;
        case DbFault::DiskFull: return DISK_FULL_MESSAGE;
        case DbFault::ReadOnly: return READ_ONLY_MESSAGE;
        case DbFault::Busy: return BUSY_MESSAGE;
        case DbFault::Conflict: return CONFLICT_MESSAGE;
        case DbFault::Other: break;
    }
    return e.what();
}

}  // namespace vendara
