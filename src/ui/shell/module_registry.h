#pragma once
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace vendara::ui {

class ShellServices;

// A view's name in the registry, chosen by its module ("caja", "inventory", ...).
using ModuleId = QString;

// The few ids the shell routes to by itself: the first view after login, the first-run wizard,
// and the terminal a restaurant order is handed to.
namespace module_ids {
inline const ModuleId dashboard = "dashboard";
inline const ModuleId welcome = "welcome";
inline const ModuleId pos = "pos";
}  // namespace module_ids

// Who sees a menu entry.
enum class MenuAudience { Everyone, Admins, Sellers };

// A view that lives in a top-level window of its own.
struct WindowSpec {
    QString title;
    QSize size;
    QString tag;  // the header strip's label
};

// Builds a view. `parent` is the content frame or the separate window.
using ModuleFactory = std::function<QWidget*(QWidget* parent, ShellServices& shell)>;
// Builds the stand-in of a view that has no factory, named by the view's menu label.
using PlaceholderFactory = std::function<QWidget*(QWidget* parent, ShellServices& shell, const QString& label)>;

// What a module tells the shell about one of its views.
struct ModuleInfo {
    ModuleId id;
    QString label;  // the menu entry and the placeholder's name
    QString icon;   // a lucide icon name
    // Menu order, lowest first; a view without a position is not in the menu (it is routed to).
    std::optional<int> position;
    MenuAudience shown_to = MenuAudience::Everyone;
    // Others are refused with "Acceso Denegado" when they try to open it.
    bool admin_only = false;
    // The permissions that open it (any one of them); none: whoever else may.
    QStringList permissions;
    // The configuration switch that puts the entry in the menu ("mod_restaurante"); none: always.
    QString enabled_by;
    std::optional<WindowSpec> window;
    ModuleFactory factory;
};

struct MenuEntry {
    QString label;
    ModuleId id;
    QString icon;
};

// Which views exist. A view without a factory opens the placeholder.
class ModuleRegistry {
public:
    // Adds a view or replaces the one with the same id.
    void add(ModuleInfo entry);
    // Replaces the factory of a view already added (tests bring their own views).
    void set(const ModuleId& id, ModuleFactory factory);
    void set_placeholder(PlaceholderFactory factory) { placeholder_ = std::move(factory); }
    // Every menu entry opens the placeholder from now on; routed-only views keep their factories.
    void drop_menu_views();

    const ModuleInfo* info(const ModuleId& id) const;
    const ModuleFactory* find(const ModuleId& id) const;
    bool has(const ModuleId& id) const { return find(id) != nullptr; }
    const PlaceholderFactory& placeholder() const { return placeholder_; }

    // The menu for a role, in menu order; `switch_on` answers whether a configuration switch is on.
    // With `may`, an entry whose permissions the user has none of is left out.
    std::vector<MenuEntry> menu_entries(bool is_admin, const std::function<bool(const QString&)>& switch_on,
                                        const std::function<bool(const QString&)>& may = {}) const;
    // The permissions that open a view (empty: no permission asked).
    QStringList permissions(const ModuleId& id) const;
    // The menu label of a view ("Inicio", "Ventas (POS)", ...); the id itself when unknown.
    QString label(const ModuleId& id) const;
    bool admin_only(const ModuleId& id) const;
    std::optional<WindowSpec> window_spec(const ModuleId& id) const;

private:
    std::vector<ModuleInfo> modules_;
    PlaceholderFactory placeholder_;
};

// The program's modules: each one's registration, listed once in modules/module_list.cpp.
void register_builtin_modules(ModuleRegistry& registry);

}  // namespace vendara::ui
