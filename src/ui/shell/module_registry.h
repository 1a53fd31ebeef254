#pragma once
#include <QSize>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QWidget;

namespace vendara::ui {

class AppPOS;

// Every view the menu can open.
enum class View {
    Dashboard, Pos, Caja, Inventory, Restaurant, Bakery, Clients, Cxc, Reports, Liquor, Categories, Users,
    UserProfile, Config
};

struct MenuEntry {
    QString label;
    View view;
    QString icon;
};

// The menu for a role and the business's module switches, in menu order.
std::vector<MenuEntry> menu_entries(bool is_admin, bool mod_restaurante, bool mod_panaderia, bool mod_licoreria);
// The menu label of a view ("Inicio", "Ventas (POS)", ...).
QString view_label(View view);
// Views that only administrators may open ("Acceso Denegado" for others).
bool view_admin_only(View view);

// The four views that live in a top-level window of their own.
struct WindowSpec {
    QString title;
    QSize size;
    QString tag;  // the header strip's label
};
std::optional<WindowSpec> window_spec(View view);

// Builds a view. `parent` is the content frame or the separate window; the shell gives access to
// the facade (shell.db()), the session (shell.auth()), the print service (shell.printer()) and
// to itself (rates, status line, routing).
using ModuleFactory = std::function<QWidget*(QWidget* parent, AppPOS& shell)>;

// Which views exist. A view without a factory opens the "Módulo en construcción" placeholder.
class ModuleRegistry {
public:
    void set(View view, ModuleFactory factory) { factories_[view] = std::move(factory); }
    const ModuleFactory* find(View view) const;
    bool has(View view) const { return find(view) != nullptr; }

private:
    std::map<View, ModuleFactory> factories_;
};

// The program's views; the one place where a module's header is included and its view registered.
void register_builtin_modules(ModuleRegistry& registry);

}  // namespace vendara::ui
