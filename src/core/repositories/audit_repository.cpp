/*
 * Stores rows of `auditoria` and reads them back. The insert sits in a static function that works
 * on the caller's connection and leaves the commit to the caller, so a trail row shares the fate
 * of the work it describes; a lone entry goes through the same insert inside a connection and
 * transaction of its own. The functions that own their transaction turn an exception into a logged
 * false, while the readers let it out to the caller.
 */
#include "repositories/audit_repository.h"

#include "db/commit_hook.h"
#include "db/transaction.h"
#include "util/clock.h"

namespace vendara {

namespace {
// A missing id goes in as null, not 0; get_audit tests for null to leave the field unset.
Value optional_id(const std::optional<int64_t>& id) { return id ? Value(*id) : Value(); }
// Texts of the trail are bounded so a huge value can never make the action itself fail.
std::string bounded(const std::string& s, size_t max = 2000) {
    if (s.size() <= max) return s;
    // The limit counts bytes. If a two-byte character fills bytes 1999 and 2000, s[2000] is its
    // second byte, so the cut moves back to 1999 and the whole character goes; the ellipsis is
    // added on top of the limit.
    size_t cut = max;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    return s.substr(0, cut) + "…";
}
}  // namespace

int64_t AuditRepository::write(UniversalConnection& conn, const AuditEntry& e) {
    return conn.execute("INSERT INTO auditoria (fecha, usuario_id, usuario_nombre, aprobador_id, aprobador_nombre, terminal, "
                 "accion, objeto, antes, despues, motivo, resultado) VALUES (%s, %s, %s, %s, %s, %s, %s, %s, %s, %s, "
                 "%s, %s)",
                 {e.fecha.empty() ? now_local("%Y-%m-%d %H:%M:%S") : e.fecha, optional_id(e.usuario_id),
                  bounded(e.usuario_nombre, 191), optional_id(e.aprobador_id), bounded(e.aprobador_nombre, 191),
                  bounded(e.terminal, 191), bounded(e.accion, 64), bounded(e.objeto), bounded(e.antes),
                  bounded(e.despues), bounded(e.motivo), e.resultado})
        .lastrowid();
}

bool AuditRepository::record(const AuditEntry& entry) {
    // Declared before the try so that it lasts through the connection, the transaction and the
    // commit below.
    ScopedCommitHook::Pause alone;
    try {
        auto conn = get_connection();
        Transaction tx(conn);
        write(conn, entry);
        tx.commit();
        return true;
    } catch (const std::exception& e) {
        logger_.error(std::string("No se pudo escribir la auditoría: ") + e.what());
        return false;
    }
}

bool AuditRepository::mark_failed(int64_t auditoria_id, const std::string& why) {
    ScopedCommitHook::Pause alone;
    try {
        auto conn = get_connection();
        Transaction tx(conn);
        // The given reason replaces whatever motivo the row was written with.
        conn.execute("UPDATE auditoria SET resultado = %s, motivo = %s WHERE auditoria_id = %s",
                     {std::string(AUDIT_FAILED), bounded(why), auditoria_id});
        tx.commit();
        return true;
    } catch (const std::exception& e) {
        logger_.error(std::string("No se pudo corregir la auditoría: ") + e.what());
        return false;
    }
}

std::vector<AuditEntry> AuditRepository::get_audit(const AuditFilter& f) {
    // The always-true condition lets each filter add its own " AND ...", whichever of them are
    // set.
    std::string sql =
        "SELECT auditoria_id, fecha, usuario_id, usuario_nombre, aprobador_id, aprobador_nombre, terminal, accion, "
        "objeto, antes, despues, motivo, resultado FROM auditoria WHERE 1 = 1";
    Params params;
    // Both bounds are inclusive whole days: "2024-05-01" in desde and hasta covers 00:00:00 to
    // 23:59:59 of that day.
    if (!f.desde.empty()) {
        sql += " AND fecha >= %s";
        params.push_back(f.desde + " 00:00:00");
    }
    if (!f.hasta.empty()) {
        sql += " AND fecha <= %s";
        params.push_back(f.hasta + " 23:59:59");
    }
    if (f.usuario_id) {
        // A user is matched as the one who acted or as the one who approved, hence the same id
        // pushed twice, once per placeholder.
        sql += " AND (usuario_id = %s OR aprobador_id = %s)";
        params.push_back(*f.usuario_id);
        params.push_back(*f.usuario_id);
    }
    if (!f.accion.empty()) {
        sql += " AND accion = %s";
        params.push_back(f.accion);
    }
    // Entries of the same second are ordered by their key, newest first. A limit of 0 or less
    // means 5000.
    sql += " ORDER BY fecha DESC, auditoria_id DESC LIMIT " + std::to_string(f.limit > 0 ? f.limit : 5000);
    std::vector<AuditEntry> out;
    auto conn = get_connection();
    for (const Row& r : conn.execute(sql, params).fetchall()) {
        AuditEntry e;
        e.auditoria_id = r[0].as_int();
        e.fecha = r[1].as_text();
        if (!r[2].is_null()) e.usuario_id = r[2].as_int();
        e.usuario_nombre = r[3].as_text();
        if (!r[4].is_null()) e.aprobador_id = r[4].as_int();
        e.aprobador_nombre = r[5].as_text();
        e.terminal = r[6].as_text();
        e.accion = r[7].as_text();
        e.objeto = r[8].as_text();
        e.antes = r[9].as_text();
        e.despues = r[10].as_text();
        e.motivo = r[11].as_text();
        e.resultado = r[12].as_text();
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<std::string> AuditRepository::get_audit_actions() {
    std::vector<std::string> out;
    auto conn = get_connection();
    for (const Row& r : conn.execute("SELECT DISTINCT accion FROM auditoria ORDER BY accion").fetchall())
        out.push_back(r[0].as_text());
    return out;
}

}  // namespace vendara
