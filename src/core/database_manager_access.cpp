// The facade's side of who may do what: the acting user's sign-in, the permission check every
// guarded operation starts with, supervisors' approvals and the audit trail.
#include <unistd.h>

#include <algorithm>

#include "auth.h"
#include "database_manager.h"

#include "db/retry.h"
#include "db/fault.h"
#include "documents/audit_export.h"
#include "util/pynum.h"

namespace vendara {

// Settles whether the acting user may run an operation and builds the audit entry that goes with
// the answer. Sign-in sets the session user; guard and guard_unaudited hand a permission key to
// decide, which asks the permission store about that user and, if the answer is no, spends a
// matching approval left by approve_once. The operation tests the resulting GuardedAction, gives
// it before and after texts and passes its outcome to finish. The one approval slot is shared
// under approval_mutex_. The text helpers near the end render stored values as they stand, so a
// "before" text has to be taken ahead of the write.
std::string this_machine_name() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || !name[0]) return "terminal";
    return name;
}

// ---------------------------------------------------------------- sign-in

UserRepository::SignIn DatabaseManager::sign_in(const std::string& u, const std::string& p, bool accept_pin) {
    UserRepository::SignIn r = users->sign_in(u, p, accept_pin, terminal_, audit_event::login_fallido);
    // A failed attempt changes nothing here: the earlier session user and a pending approval both
    // stay.
    if (r.user) {
        set_session_user(r.user->usuario_id);
        // An approval was given for what the previous user was doing, so it must not pass to the
        // next one.
        drop_approval();
    }
    return r;
}

// Leaves no session user, which decide and may read as the program itself, not as a user without
// rights.
void DatabaseManager::logout() {
    set_session_user(std::nullopt);
    drop_approval();
}

// The account comes from the session and not from a parameter, so a caller can't name another
// user's PIN here. Unlike the guarded operations, this one refuses when nobody is signed in, since
// there is no account to store it under.
Result DatabaseManager::set_own_pin(const std::string& pin) {
    auto acting = session_user();
    if (!acting) return Result::failure("Inicie sesión para guardar su PIN.");
    return users->set_pin(*acting, pin);
}

// ---------------------------------------------------------------- the check

GuardedAction DatabaseManager::guard(const char* permiso, std::string objeto) {
    // The flag asks for a row when the permission is simply held. Refusals and approved actions
    // don't depend on it.
    return GuardedAction(audit.get(), decide(permiso, std::move(objeto), true));
}

// Builds a granted decision without asking the permission store, for a user working on their own
// account. It does not compare uid with session_user(), so the caller must have settled that they
// match before using it.
GuardDecision DatabaseManager::own_account_decision(int64_t uid) {
    AuditEntry e;
    e.terminal = terminal_;
    e.accion = "usuarios.perfil";
    e.objeto = "Usuario " + std::to_string(uid);
    e.usuario_id = uid;
    auto who = users->get_users("", uid);
    // A user that isn't found leaves the name empty; the id and the object text still identify the
    // account.
    if (!who.empty()) e.usuario_nombre = who.front().usuario_nombre;
    return {std::move(e), true, "", true};
}

GuardedAction DatabaseManager::guard_unaudited(const char* permiso, std::string objeto) {
    return GuardedAction(audit.get(), decide(permiso, std::move(objeto), false));
}

// Tries the grounds for a yes in order: no session, permission held, approval pending. For
// example, a cashier without the permission but with a matching approval gets a verdict whose
// permitido is false, take_approval then yields the supervisor, and the decision is granted with
// both people named in the entry.
GuardDecision DatabaseManager::decide(const char* permiso, std::string objeto, bool audit_done) {
    AuditEntry e;
    e.terminal = terminal_;
    e.accion = permiso;
    e.objeto = std::move(objeto);
    const std::optional<int64_t> acting = session_user();
    // No one logged in: the program itself (start-up, upgrades, the tools) may do everything,
    // and answers to no one, so its own writes leave no row.
    if (!acting) return {std::move(e), true, "", false};
    e.usuario_id = *acting;
    // Stays empty both when the store knows no answer and when the check threw; failure tells the
    // two apart and is filled only by the exception.
    std::optional<PermissionRepository::Verdict> verdict;
    std::string failure;
    try {
        verdict = permissions->check(*acting, permiso);
    } catch (const std::exception& ex) {
        // Without the store's answer nothing is let through.
        logger.error(std::string("No se pudo verificar el permiso ") + permiso + ": " + ex.what());
        failure = "No se pudo verificar el permiso: " + fault_message(ex);
    }
    if (verdict) e.usuario_nombre = verdict->usuario_nombre;
    if (verdict && verdict->permitido) return {std::move(e), true, "", audit_done};
    // An approval is used up only after a definite no from the store. If the check failed or gave
    // no verdict, the approval stays in its slot.
    if (verdict) {
        if (auto a = take_approval(permiso)) {
            e.aprobador_id = a->usuario_id;
            e.aprobador_nombre = a->nombre;
            // Whatever the action, one done under an approval is always on the trail.
            return {std::move(e), true, "", true};
        }
    }
    // The user reads either the usual refusal for this permission or, when the check broke down,
    // the reason it did.
    std::string message = failure.empty() ? permission_refusal(permiso) : failure;
    e.resultado = AUDIT_REFUSED;
    e.motivo = message;
    logger.warning("Acción rechazada (" + std::string(permiso) + ") para el usuario " + std::to_string(*acting));
    // A refused operation returns straight away and has no outcome to finish, so its row is
    // written here. This must come before the entry is moved into the decision. When the check
    // itself failed there is no row, only the log lines.
    if (failure.empty()) audit->record(e);
    return {std::move(e), false, std::move(message), false};
}

// Answers without writing a row or touching the approval slot, so it can be asked freely. It can
// therefore say no where guard would say yes, namely when a matching approval is pending. A store
// error counts as no.
bool DatabaseManager::may(const std::string& permiso) {
    const std::optional<int64_t> acting = session_user();
    if (!acting) return true;
    try {
        auto v = permissions->check(*acting, permiso);
        return v && v->permitido;
    } catch (const std::exception& e) {
        logger.error(std::string("No se pudo verificar el permiso ") + permiso + ": " + e.what());
        return false;
    }
}

// Gives the user id that sales reports must be limited to, or nothing when there is no limit. As
// may answers no on a store error, a failed check narrows the view to the user's own sales instead
// of opening it up.
std::optional<int64_t> DatabaseManager::own_sales_only() {
    const std::optional<int64_t> acting = session_user();
    if (!acting || may(perm::reportes_ver_todos)) return std::nullopt;
    return acting;
}

std::vector<std::string> DatabaseManager::my_permissions() {
    std::vector<std::string> out;
    const std::optional<int64_t> acting = session_user();
    // Mirrors decide, which grants everything when there is no session.
    if (!acting) {
        for (const PermissionInfo& p : all_permissions()) out.push_back(p.key);
        return out;
    }
    auto who = users->get_users("", *acting);
    if (who.empty()) return out;
    // Rows are matched by role name, because the list holds permissions per role and the user
    // record supplies the name of its role.
    for (const RolePermission& rp : permissions->get_role_permissions())
        if (rp.rol_nombre == who.front().rol_nombre && rp.permitido) out.push_back(rp.permiso);
    return out;
}

// ---------------------------------------------------------------- approvals

Result DatabaseManager::approve_once(const std::string& usuario, const std::string& clave, const std::string& permiso) {
    UserRepository::SignIn who;
    try {
        // Calls the repository directly and not this class's sign_in, so the supervisor's
        // credentials are checked while the session stays with the user who asked. A PIN is
        // accepted, and failures go under their own event.
        who = users->sign_in(usuario, clave, true, terminal_, audit_event::aprobacion_fallida);
    } catch (const std::exception& e) {
        return Result::failure(fault_message(e));
    }
    if (!who.user) return Result::failure(who.message);
    bool allowed = false;
    // A repeated bank reference is an audit event and not a key to look up in the store, so the
    // supervisor's role decides it.
    if (permiso == audit_event::referencia_repetida) {
        allowed = AuthSystem::is_admin_role(who.user->rol_nombre);
    } else {
        try {
            auto v = permissions->check(who.user->usuario_id, permiso);
            allowed = v && v->permitido;
        } catch (const std::exception& e) {
            return Result::failure(fault_message(e));
        }
    }
    if (!allowed) {
        // The refused attempt names both sides: usuario is whoever is signed in and asked,
        // aprobador is the one whose credentials were entered.
        AuditEntry e;
        e.terminal = terminal_;
        e.accion = audit_event::aprobacion;
        const PermissionInfo info = permission_info(permiso);
        // A key without a label, as an audit event may be, is shown as it is.
        e.objeto = info.label ? info.label : permiso;
        e.usuario_id = session_user();
        if (e.usuario_id) {
            auto asked = users->get_users("", *e.usuario_id);
            if (!asked.empty()) e.usuario_nombre = asked.front().usuario_nombre;
        }
        e.aprobador_id = who.user->usuario_id;
        e.aprobador_nombre = who.user->usuario_nombre;
        e.resultado = AUDIT_REFUSED;
        e.motivo = "El usuario " + who.user->usuario_nombre + " no puede aprobar esta acción.";
        audit->record(e);
        return Result::failure(e.motivo);
    }
    // Taken only now, so the lock isn't held during the store calls above. There is a single slot:
    // approving one permission and then another before the first is used leaves only the second.
    std::lock_guard<std::mutex> lock(approval_mutex_);
    approval_ = Approval{who.user->usuario_id, who.user->usuario_nombre, permiso};
    return Result::success("Aprobado por " + who.user->usuario_nombre);
}

void DatabaseManager::drop_approval() {
    std::lock_guard<std::mutex> lock(approval_mutex_);
    approval_.reset();
}

// Only looks; the approval stays until take_approval or drop_approval removes it.
bool DatabaseManager::approval_pending(const std::string& permiso) const {
    std::lock_guard<std::mutex> lock(approval_mutex_);
    return approval_ && approval_->permiso == permiso;
}

// Like approval_pending but tells who approved. This is the id that repeated_reference_approval
// compares with the one carried by the sale.
std::optional<int64_t> DatabaseManager::pending_approver(const std::string& permiso) const {
    std::lock_guard<std::mutex> lock(approval_mutex_);
    if (!approval_ || approval_->permiso != permiso) return std::nullopt;
    return approval_->usuario_id;
}

// Checks and empties the slot under one lock, so two threads can't both spend the same approval.
// One for a different permission is left in place.
std::optional<DatabaseManager::Approval> DatabaseManager::take_approval(const std::string& permiso) {
    std::lock_guard<std::mutex> lock(approval_mutex_);
    if (!approval_ || approval_->permiso != permiso) return std::nullopt;
    std::optional<Approval> a = std::move(approval_);
    // Moving from an optional leaves it holding a moved-from value, so without this reset the slot
    // would still look full.
    approval_.reset();
    return a;
}

// Returns an already granted action for a sale that reuses a bank reference, or null when there is
// no accepted approval. It may clear the approver in the sale, so it has to run before the sale is
// stored.
std::unique_ptr<GuardedAction> DatabaseManager::repeated_reference_approval(SaleData& sale) {
    if (!sale.referencia_repetida_aprobada_por) return nullptr;
    // Joins the non-empty references of all payments: "123" and "456" give "123, 456".
    std::string refs;
    for (const SaleTender& t : sale.pagos)
        if (t.referencia && !t.referencia->empty()) refs += (refs.empty() ? "" : ", ") + *t.referencia;
    AuditEntry e;
    e.terminal = terminal_;
    e.accion = audit_event::referencia_repetida;
    e.objeto = "Referencia " + refs;
    e.motivo = "Referencia bancaria repetida aceptada";
    const std::optional<int64_t> acting = session_user();
    if (acting) {
        // The approval is spent even if the id then turns out to differ, so another try needs a
        // new one.
        auto a = take_approval(audit_event::referencia_repetida);
        // Only what an administrator approved on this terminal counts; anything else the view
        // sent is dropped, and the store refuses the reference as usual.
        if (!a || a->usuario_id != *sale.referencia_repetida_aprobada_por) {
            sale.referencia_repetida_aprobada_por.reset();
            return nullptr;
        }
        e.usuario_id = *acting;
        auto who = users->get_users("", *acting);
        if (!who.empty()) e.usuario_nombre = who.front().usuario_nombre;
        e.aprobador_id = a->usuario_id;
        e.aprobador_nombre = a->nombre;
    } else {
        e.usuario_nombre = "Sistema";
        // Without a session there is no slot to match, so the approver is the id the sale carries
        // and only the name is looked up.
        e.aprobador_id = sale.referencia_repetida_aprobada_por;
        auto who = users->get_users("", *sale.referencia_repetida_aprobada_por);
        if (!who.empty()) e.aprobador_nombre = who.front().usuario_nombre;
    }
    return std::make_unique<GuardedAction>(audit.get(), GuardDecision{std::move(e), true, "", true});
}

Result DatabaseManager::abrir_gaveta(const std::string& motivo, const std::function<Result()>& open) {
    auto g = guard(perm::caja_abrir_gaveta, "Gaveta sin venta");
    if (!g) return g.refusal();
    g.reason(motivo);
    // Without a callback the opening counts as done, so the action still finishes with its reason.
    Result r = open ? open() : Result::success("Gaveta abierta");
    return g.finish(r);
}

Result DatabaseManager::update_tasa_sincronizada(double t, const std::string& fuente, const std::string& fecha_fuente) {
    // Keeps this path for rates that name an outside source; the decision below is built without
    // asking for a permission.
    if (fuente.empty() || fuente == TASA_FUENTE_MANUAL)
        return Result::failure("Una tasa escrita a mano se guarda con update_tasa_dolar.");
    AuditEntry e;
    e.terminal = terminal_;
    e.accion = perm::tasa_cambiar;
    e.objeto = "Tasa del dólar";
    e.usuario_nombre = "Sistema";
    e.antes = rate_audit_text();
    e.despues = pynum(t) + " (" + fuente + ")";
    // Granted by hand and not through decide, so the row names "Sistema" even while a user is
    // signed in.
    GuardedAction g(audit.get(), GuardDecision{std::move(e), true, "", true});
    return g.finish(config->update_tasa_dolar(t, fuente, fecha_fuente));
}

// ---------------------------------------------------------------- permissions per role

Result DatabaseManager::set_role_permission(int64_t rol_id, const std::string& permiso, bool permitido) {
    // An unknown key has a null key field. Testing it before guard means a mistyped permission
    // neither needs a right nor leaves a refusal.
    if (!permission_info(permiso).key) return Result::failure("El permiso «" + permiso + "» no existe.");
    auto g = guard(perm::usuarios_gestionar, "Rol " + std::to_string(rol_id) + ": " + permiso);
    if (!g) return g.refusal();
    bool was = false;
    std::string rol_nombre;
    // One pass finds both the old value for the row and the role's name. A name still empty
    // afterwards means no entry matched the role and permission.
    for (const RolePermission& rp : permissions->get_role_permissions())
        if (rp.rol_id == rol_id && rp.permiso == permiso) {
            was = rp.permitido;
            rol_nombre = rp.rol_nombre;
        }
    if (rol_nombre.empty()) return Result::failure("El rol no existe.");
    // Without it nobody could give any permission back.
    if (!permitido && permiso == perm::usuarios_gestionar && AuthSystem::is_admin_role(rol_nombre))
        return Result::failure("El rol de administrador no puede perder la gestión de usuarios y permisos.");
    // Replaces the object text given to guard, which had only the role's id, now that its name is
    // known.
    g.object("Rol " + rol_nombre + ": " + permission_info(permiso).label).before(was ? "sí" : "no").after(permitido ? "sí" : "no");
    Result r = g.finish(permissions->set_role_permission(rol_id, permiso, permitido));
    if (r.ok) changes_.notify({StoreChangeKind::Configuration});
    return r;
}

// ---------------------------------------------------------------- the audit trail

ResultOf<std::vector<AuditEntry>> DatabaseManager::get_audit(const AuditFilter& filter) {
    // Reading the trail leaves no row of its own on a plain success, but a refused attempt does.
    auto g = guard_unaudited(perm::auditoria_ver, "Auditoría");
    if (!g) return g.refusal_as<ResultOf<std::vector<AuditEntry>>>();
    try {
        return ResultOf<std::vector<AuditEntry>>::success(audit->get_audit(filter), "");
    } catch (const std::exception& e) {
        return ResultOf<std::vector<AuditEntry>>::failure(fault_message(e));
    }
}

std::vector<std::string> DatabaseManager::get_audit_actions() {
    // Without the permission the list is simply empty, with no refusal text or audit row.
    if (!may(perm::auditoria_ver)) return {};
    return audit->get_audit_actions();
}

Result DatabaseManager::export_audit_csv(const AuditFilter& filter, const std::filesystem::path& file) {
    // The permission check happens inside get_audit, so a refusal comes back here as a failed
    // result and no file is written.
    auto rows = get_audit(filter);
    if (!rows.ok) return rows;
    try {
        write_audit_csv(rows.value, file);
        return Result::success("Exportado con éxito");
    } catch (const std::exception& e) {
        return Result::failure(e.what());
    }
}

// Same steps as the CSV export, with the check again left to get_audit.
Result DatabaseManager::export_audit_xlsx(const AuditFilter& filter, const std::filesystem::path& file) {
    auto rows = get_audit(filter);
    if (!rows.ok) return rows;
    try {
        write_audit_xlsx(rows.value, file);
        return Result::success("Exportado con éxito");
    } catch (const std::exception& e) {
        return Result::failure(e.what());
    }
}

// ---------------------------------------------------------------- what rows say

std::string DatabaseManager::pynum_text(double v) { return pynum(v); }

// For example "ana, rol Cajero"; empty when the user doesn't exist.
std::string DatabaseManager::user_audit_text(int64_t uid) {
    auto who = users->get_users("", uid);
    if (who.empty()) return "";
    return who.front().usuario_usuario + ", rol " + who.front().rol_nombre;
}

// A setting that is absent or can't be read gives an empty text, so describing the old value never
// stops the change itself.
std::string DatabaseManager::config_audit_text(const std::string& key) {
    try {
        Row c = config->get_config();
        return c.has(key) ? c[key].as_text() : "";
    } catch (const std::exception&) {
        return "";
    }
}

std::string DatabaseManager::rate_audit_text() {
    try {
        return pynum(config->get_tasa_dolar());
    } catch (const std::exception&) {
        return "";
    }
}

std::string DatabaseManager::method_audit_text(int64_t id) {
    try {
        for (const MetodoPago& m : config->get_metodos_pago(false))
            if (m.metodo_pago_id == id) return m.metodo_pago_nombre + ", " + m.estado;
    } catch (const std::exception&) {
    }
    return "";
}

std::string DatabaseManager::product_audit_text(int64_t pid) {
    auto rows = users->get_raw_data("SELECT producto_codigo, producto_nombre, producto_precio_compra, "
                                    "producto_precio_venta_1, producto_stock_total FROM producto WHERE producto_id = %s",
                                    {pid});
    if (rows.empty()) return "";
    const Row& r = rows[0];
    // The indexes follow the column order of the SELECT above; changing one means changing the
    // other.
    return r[0].as_text() + " " + r[1].as_text() + ", costo " + r[2].as_text() + ", precio " + r[3].as_text() +
           ", stock " + r[4].as_text();
}

std::string DatabaseManager::stock_audit_text(int64_t pid) {
    auto rows = users->get_raw_data("SELECT producto_stock_total FROM producto WHERE producto_id = %s", {pid});
    return rows.empty() ? "" : rows[0][0].as_text();
}

std::string DatabaseManager::price_audit_text(int64_t pid) {
    auto rows = users->get_raw_data(
        "SELECT producto_precio_compra, producto_precio_venta_1 FROM producto WHERE producto_id = %s", {pid});
    return rows.empty() ? "" : "costo " + rows[0][0].as_text() + ", precio " + rows[0][1].as_text();
}

// For example "límite 500, 30 días, Activo", in the order the columns are selected.
std::string DatabaseManager::client_audit_text(int64_t cid) {
    auto rows = users->get_raw_data("SELECT cliente_limite_credito, cliente_dias_credito, cliente_estado FROM cliente "
                                    "WHERE cliente_id = %s",
                                    {cid});
    if (rows.empty()) return "";
    return "límite " + rows[0][0].as_text() + ", " + rows[0][1].as_text() + " días, " + rows[0][2].as_text();
}

// ---------------------------------------------------------------- products

Result DatabaseManager::update_product_checked(int64_t id, const std::string& code, const std::string& name,
                                               double pi, double po, double s, const std::string& u,
                                               std::optional<int64_t> cid, double margin) {
    auto g = guard(perm::productos_editar, "Producto " + std::to_string(id) + " (" + code + ")");
    if (!g) return g.refusal();
    // Read before the update below; afterwards it would show the new values.
    const std::string before = product_audit_text(id);
    g.before(before).after(code + " " + name + ", costo " + pynum(pi) + ", precio " + pynum(po) + ", stock " + pynum(s));
    // A new price or cost, or a new stock, takes its own permission too, each with its own row
    // in the same transaction.
    auto rows = users->get_raw_data("SELECT producto_precio_compra, producto_precio_venta_1, producto_stock_total FROM "
                                    "producto WHERE producto_id = %s",
                                    {id});
    // Filled only when that part changes. With cost 10, price 15 and stock 4 stored, saving price
    // 16 and the same stock fills price and leaves stock empty, so only precios_cambiar is asked
    // for besides productos_editar.
    std::optional<GuardedAction> price, stock;
    if (!rows.empty()) {
        const std::string what = "Producto " + std::to_string(id) + " (" + code + ")";
        // Compared as numbers and not as text, so 10.50 and 10.5 count as no change.
        if (rows[0][0].as_double() != pi || rows[0][1].as_double() != po) {
            price.emplace(audit.get(), decide(perm::precios_cambiar, what, true));
            if (!*price) return price->refusal();
            price->before("costo " + rows[0][0].as_text() + ", precio " + rows[0][1].as_text())
                .after("costo " + pynum(pi) + ", precio " + pynum(po));
        }
        if (rows[0][2].as_double() != s) {
            stock.emplace(audit.get(), decide(perm::stock_ajustar, what, true));
            // Both extra permissions are settled before the update runs, so a refusal of either
            // leaves the product untouched.
            if (!*stock) return stock->refusal();
            stock->before(rows[0][2].as_text()).after(pynum(s));
        }
    }
    // Only the update sits inside the retry. The decisions are made once, so a conflict doesn't
    // ask again or spend another approval.
    Result r = retry_conflicts(
        [&] { return products->update_product(id, code, name, pi, po, s, u, cid, margin, session_user()); });
    // The extra actions get the same result as the main one, and finish in the reverse of the
    // order they were opened.
    if (stock) stock->finish(r);
    if (price) price->finish(r);
    return g.finish(r);
}

}  // namespace vendara
