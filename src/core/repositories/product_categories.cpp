// The categories products are filed under: the same store as the products, since deleting one
// takes its products out of it in the same transaction.
#include "repositories/product_repository.h"

#include "db/fault.h"
#include "repositories/store_writes.h"

namespace vendara {

// An empty search reads the whole table; otherwise the text may stand anywhere in the name or the
// location, so "arr" finds "Barra". No order is asked of the engine. Failures pass to the caller,
// unlike in the writers below, which turn them into a Result.
std::vector<Category> ProductRepository::get_categories(const std::string& search) {
    auto conn = get_connection();
    Rows rows;
    if (search.empty()) {
        rows = conn.execute("SELECT categoria_id, categoria_nombre, categoria_ubicacion FROM categoria").fetchall();
    } else {
        std::string pattern = "%" + search + "%";
        rows = conn.execute(
                       "SELECT categoria_id, categoria_nombre, categoria_ubicacion FROM categoria "
                       "WHERE categoria_nombre LIKE %s OR categoria_ubicacion LIKE %s",
                       {pattern, pattern})
                   .fetchall();
    }
    // The one place a category's columns are read by name; an empty location reads as "".
    std::vector<Category> out;
    out.reserve(rows.size());
    for (const Row& r : rows) {
        Category c;
        c.id = r["categoria_id"].as_int();
        if (const Value& n = r["categoria_nombre"]; !n.is_null()) c.nombre = n.as_text();
        if (const Value& u = r["categoria_ubicacion"]; !u.is_null()) c.ubicacion = u.as_text();
        out.push_back(std::move(c));
    }
    return out;
}

// A failure before the commit ends in the catch, where the raw error goes to the log and
// fault_message makes the text for the caller.
Result ProductRepository::add_category(const std::string& nombre, const std::string& ubicacion) {
    try {
        auto conn = get_connection();
        conn.execute("INSERT INTO categoria (categoria_nombre, categoria_ubicacion) VALUES (%s, %s)",
                     {nombre, ubicacion});
        conn.commit();
        return Result::success("Categoría creada con éxito");
    } catch (const std::exception& e) {
        logger_.error(std::string("Error al crear categoría: ") + e.what());
        return Result::failure(fault_message(e));
    }
}

// Both columns are written each time, so a caller that changes only the name must pass the present
// location too.
Result ProductRepository::update_category(int64_t cid, const std::string& nombre, const std::string& ubicacion) {
    try {
        auto conn = get_connection();
        conn.execute("UPDATE categoria SET categoria_nombre = %s, categoria_ubicacion = %s WHERE categoria_id = %s",
                     {nombre, ubicacion, cid});
        conn.commit();
        return Result::success("Categoría actualizada con éxito");
    } catch (const std::exception& e) {
        logger_.error(std::string("Error al actualizar categoría: ") + e.what());
        return Result::failure(fault_message(e));
    }
}

// The products are detached first, so none is left pointing at a category that is gone; they stay
// in the catalogue without one. Both statements share a transaction, so a failed delete also gives
// the products their category back.
Result ProductRepository::delete_category(int64_t cid) {
    Result r = store_writes::in_transaction(*this, "Categoría eliminada", [&](UniversalConnection& conn) {
        conn.execute("UPDATE producto SET categoria_id = NULL WHERE categoria_id = %s", {cid});
        conn.execute("DELETE FROM categoria WHERE categoria_id = %s", {cid});
    });
    // The exception has already become a Result by now, so the log line is made from its message.
    if (!r.ok) logger_.error("Error al eliminar categoría: " + r.message);
    return r;
}

}  // namespace vendara
