#include "shell/module_registry.h"

#include <algorithm>

namespace vendara::ui {

void ModuleRegistry::add(ModuleSpec spec) {
    for (ModuleSpec& s : specs_)
        if (s.id == spec.id) {
            s = std::move(spec);
            return;
        }
    specs_.push_back(std::move(spec));
}

void ModuleRegistry::set(const ModuleId& id, ModuleFactory factory) {
    for (ModuleSpec& s : specs_)
        if (s.id == id) {
            s.factory = std::move(factory);
            return;
        }
    // A view nobody described: routable by its id, named by it, outside the menu.
    ModuleSpec s;
    s.id = id;
    s.label = id;
    s.factory = std::move(factory);
    specs_.push_back(std::move(s));
}

void ModuleRegistry::drop_menu_views() {
    for (ModuleSpec& s : specs_)
        if (s.position) s.factory = nullptr;
}

const ModuleSpec* ModuleRegistry::spec(const ModuleId& id) const {
    for (const ModuleSpec& s : specs_)
        if (s.id == id) return &s;
    return nullptr;
}

const ModuleFactory* ModuleRegistry::find(const ModuleId& id) const {
    const ModuleSpec* s = spec(id);
    return s && s->factory ? &s->factory : nullptr;
}

std::vector<MenuEntry> ModuleRegistry::menu_entries(bool is_admin,
                                                    const std::function<bool(const QString&)>& switch_on) const {
    std::vector<const ModuleSpec*> shown;
    for (const ModuleSpec& s : specs_) {
        if (!s.position) continue;
        if (s.shown_to == MenuAudience::Admins && !is_admin) continue;
        if (s.shown_to == MenuAudience::Sellers && is_admin) continue;
        if (!s.enabled_by.isEmpty() && !(switch_on && switch_on(s.enabled_by))) continue;
        shown.push_back(&s);
    }
    std::stable_sort(shown.begin(), shown.end(),
                     [](const ModuleSpec* a, const ModuleSpec* b) { return *a->position < *b->position; });
    std::vector<MenuEntry> e;
    e.reserve(shown.size());
    for (const ModuleSpec* s : shown) e.push_back({s->label, s->id, s->icon});
    return e;
}

QString ModuleRegistry::label(const ModuleId& id) const {
    const ModuleSpec* s = spec(id);
    return s ? s->label : id;
}

bool ModuleRegistry::admin_only(const ModuleId& id) const {
    const ModuleSpec* s = spec(id);
    return s && s->admin_only;
}

std::optional<WindowSpec> ModuleRegistry::window_spec(const ModuleId& id) const {
    const ModuleSpec* s = spec(id);
    return s ? s->window : std::nullopt;
}

}  // namespace vendara::ui
