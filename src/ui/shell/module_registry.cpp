/*
 * Keeps view descriptions in one vector, searched linearly by id, and derives the menu from it on
 * request. info() is the shared lookup; find(), label(), permissions(), admin_only() and
 * window_spec() each turn its null into their own answer for an unknown id.
 */
#include "shell/module_registry.h"

#include <algorithm>

namespace vendara::ui {

void ModuleRegistry::add(ModuleInfo entry) {
    for (ModuleInfo& s : modules_)
        if (s.id == entry.id) {
            // Replacing in place keeps the entry's rank in the vector, which decides ties between
            // equal menu positions.
            s = std::move(entry);
            return;
        }
    modules_.push_back(std::move(entry));
}

void ModuleRegistry::set(const ModuleId& id, ModuleFactory factory) {
    for (ModuleInfo& s : modules_)
        if (s.id == id) {
            s.factory = std::move(factory);
            return;
        }
    // A view nobody described: routable by its id, named by it, outside the menu.
    ModuleInfo s;
    s.id = id;
    s.label = id;
    s.factory = std::move(factory);
    modules_.push_back(std::move(s));
}

void ModuleRegistry::drop_menu_views() {
    // The test is whether a position is set, so position 0 counts as a menu entry too.
    for (ModuleInfo& s : modules_)
        if (s.position) s.factory = nullptr;
}

// The pointer aims into modules_, so add() or set() with a new id may leave it dangling; use it at
// once and do not keep it.
const ModuleInfo* ModuleRegistry::info(const ModuleId& id) const {
    for (const ModuleInfo& s : modules_)
        if (s.id == id) return &s;
    return nullptr;
}

const ModuleFactory* ModuleRegistry::find(const ModuleId& id) const {
    const ModuleInfo* s = info(id);
    return s && s->factory ? &s->factory : nullptr;
}

std::vector<MenuEntry> ModuleRegistry::menu_entries(bool is_admin,
                                                    const std::function<bool(const QString&)>& switch_on,
                                                    const std::function<bool(const QString&)>& may) const {
    std::vector<const ModuleInfo*> shown;
    for (const ModuleInfo& s : modules_) {
        if (!s.position) continue;
        if (s.shown_to == MenuAudience::Admins && !is_admin) continue;
        if (s.shown_to == MenuAudience::Sellers && is_admin) continue;
        // An empty switch_on counts as the switch being off.
        if (!s.enabled_by.isEmpty() && !(switch_on && switch_on(s.enabled_by))) continue;
        // One granted permission is enough: with {a, b} and only b held, the entry stays. An empty
        // may skips this filter.
        if (may && !s.permissions.isEmpty() &&
            std::none_of(s.permissions.begin(), s.permissions.end(), [&](const QString& p) { return may(p); }))
            continue;
        shown.push_back(&s);
    }
    // Equal positions keep their order in modules_, so ties come out the same way on each call.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const ModuleInfo* a, const ModuleInfo* b) { return *a->position < *b->position; });
    std::vector<MenuEntry> e;
    e.reserve(shown.size());
    for (const ModuleInfo* s : shown) e.push_back({s->label, s->id, s->icon});
    return e;
}

QString ModuleRegistry::label(const ModuleId& id) const {
    const ModuleInfo* s = info(id);
    return s ? s->label : id;
}

QStringList ModuleRegistry::permissions(const ModuleId& id) const {
    const ModuleInfo* s = info(id);
    return s ? s->permissions : QStringList();
}

bool ModuleRegistry::admin_only(const ModuleId& id) const {
    const ModuleInfo* s = info(id);
    return s && s->admin_only;
}

std::optional<WindowSpec> ModuleRegistry::window_spec(const ModuleId& id) const {
    const ModuleInfo* s = info(id);
    return s ? s->window : std::nullopt;
}

}  // namespace vendara::ui
