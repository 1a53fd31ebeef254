/*
 * Enters the audit view in the module registry with its label, icon, position and permission, plus
 * a factory that builds it on the shell's database when called.
 */
#include "modules/audit/audit_module.h"
#include "shell/module_registry.h"
#include "shell/shell_services.h"

namespace vendara::ui {

void register_audit_module(ModuleRegistry& registry) {
    ModuleInfo entry;
    entry.id = "audit";
    entry.label = "Auditoría";
    entry.icon = "fingerprint";
    entry.position = 125;
    entry.permissions = {"auditoria.ver"};
    entry.factory = [](QWidget* parent, ShellServices& shell) -> QWidget* { return new AuditModule(parent, shell.db()); };
    registry.add(std::move(entry));
}

}  // namespace vendara::ui
