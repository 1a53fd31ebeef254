#include "shell/module_registry.h"

// Every module of the program, one line each. A module's registration lives in its own folder
// (modules/<folder>/<name>_registration.cpp defines register_<name>_module) and says everything
// the shell needs: its menu entry, who may open it, the switch that enables it, its window and
// its factory. The menu order is each module's own position, not the order of this list.
#define VENDARA_MODULES(X) \
    X(placeholder)         \
    X(welcome)             \
    X(dashboard)           \
    X(pos)                 \
    X(cashier)             \
    X(inventory)           \
    X(purchases)           \
    X(restaurant)          \
    X(bakery)              \
    X(clients)             \
    X(accounts_receivable) \
    X(reports)             \
    X(liquor_store)        \
    X(categories)          \
    X(users)               \
    X(audit)               \
    X(config)

namespace vendara::ui {

#define VENDARA_DECLARE_MODULE(name) void register_##name##_module(ModuleRegistry& registry);
VENDARA_MODULES(VENDARA_DECLARE_MODULE)
#undef VENDARA_DECLARE_MODULE

void register_builtin_modules(ModuleRegistry& registry) {
#define VENDARA_REGISTER_MODULE(name) register_##name##_module(registry);
    VENDARA_MODULES(VENDARA_REGISTER_MODULE)
#undef VENDARA_REGISTER_MODULE
}

}  // namespace vendara::ui
