#include "shell/module_registry.h"

namespace vendara::ui {

std::vector<MenuEntry> menu_entries(bool is_admin, bool mod_restaurante, bool mod_panaderia, bool mod_licoreria) {
    std::vector<MenuEntry> e;
    e.push_back({"Inicio", View::Dashboard, "house"});
    e.push_back({"Ventas (POS)", View::Pos, "shopping-cart"});
    e.push_back({"Caja Virtual", View::Caja, "banknote"});
    e.push_back({"Inventario", View::Inventory, "package"});
    if (mod_restaurante) e.push_back({"Restaurante", View::Restaurant, "utensils"});
    if (mod_panaderia) e.push_back({"Panadería", View::Bakery, "chef-hat"});
    e.push_back({"Clientes", View::Clients, "user"});
    e.push_back({"CxC", View::Cxc, "credit-card"});
    e.push_back({"Reportes", View::Reports, "chart-column"});
    if (is_admin && mod_licoreria) e.push_back({"Licorería", View::Liquor, "beer"});
    if (is_admin) e.push_back({"Categorías", View::Categories, "layers"});
    if (is_admin) e.push_back({"Usuarios", View::Users, "users-round"});
    if (!is_admin) e.push_back({"Mi Perfil", View::UserProfile, "user-cog"});
    e.push_back({"Configuración", View::Config, "settings"});
    return e;
}

QString view_label(View view) {
    switch (view) {
        case View::Dashboard: return "Inicio";
        case View::Pos: return "Ventas (POS)";
        case View::Caja: return "Caja Virtual";
        case View::Inventory: return "Inventario";
        case View::Restaurant: return "Restaurante";
        case View::Bakery: return "Panadería";
        case View::Clients: return "Clientes";
        case View::Cxc: return "CxC";
        case View::Reports: return "Reportes";
        case View::Liquor: return "Licorería";
        case View::Categories: return "Categorías";
        case View::Users: return "Usuarios";
        case View::UserProfile: return "Mi Perfil";
        case View::Config: return "Configuración";
    }
    return {};
}

bool view_admin_only(View view) { return view == View::Users || view == View::Config; }

std::optional<WindowSpec> window_spec(View view) {
    switch (view) {
        case View::Pos: return WindowSpec{"Terminal de Ventas - Vendara POS", {1200, 800}, "TERMINAL DE VENTAS"};
        case View::Inventory: return WindowSpec{"Gestión de Inventario", {1100, 700}, "INVENTARIO"};
        case View::Cxc: return WindowSpec{"Cuentas por Cobrar", {1100, 700}, "CUENTAS POR COBRAR"};
        case View::Bakery:
            return WindowSpec{"Módulo de Panadería - Escandallos y Producción", {1100, 750}, "PRODUCCIÓN Y COSTEO"};
        default: return std::nullopt;
    }
}

const ModuleFactory* ModuleRegistry::find(View view) const {
    auto it = factories_.find(view);
    return it == factories_.end() || !it->second ? nullptr : &it->second;
}

}  // namespace vendara::ui
