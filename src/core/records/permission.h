#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vendara {

// What a role may do: each key is one switch of the "Permisos" tab, read from the store at
// every call that needs it. The keys are stored as they are spelt here.
namespace perm {
// Sellers have these by default.
inline constexpr const char* ventas_vender = "ventas.vender";
inline constexpr const char* caja_operar = "caja.operar";
inline constexpr const char* cobros_registrar = "cobros.registrar";
inline constexpr const char* ventas_aparcar = "ventas.aparcar";
inline constexpr const char* productos_consultar = "productos.consultar";
// Administrators only, by default.
inline constexpr const char* ventas_anular = "ventas.anular";
inline constexpr const char* precios_cambiar = "precios.cambiar";
inline constexpr const char* productos_editar = "productos.editar";
inline constexpr const char* stock_ajustar = "stock.ajustar";
inline constexpr const char* inventario_contar = "inventario.contar";
inline constexpr const char* compras_registrar = "compras.registrar";
inline constexpr const char* catalogo_importar_exportar = "catalogo.importar_exportar";
inline constexpr const char* costos_ver = "costos.ver";
inline constexpr const char* reportes_ver_todos = "reportes.ver_todos";
inline constexpr const char* tasa_cambiar = "tasa.cambiar";
inline constexpr const char* clientes_credito = "clientes.credito";
inline constexpr const char* caja_abrir_gaveta = "caja.abrir_gaveta";
inline constexpr const char* usuarios_gestionar = "usuarios.gestionar";
inline constexpr const char* config_cambiar = "config.cambiar";
inline constexpr const char* datos_mantenimiento = "datos.mantenimiento";
inline constexpr const char* datos_migrar = "datos.migrar";
inline constexpr const char* auditoria_ver = "auditoria.ver";
}  // namespace perm

// One permission as the "Permisos" tab lists it.
struct PermissionInfo {
    const char* key;
    // What it lets a user do, as a switch reads: "Anular ventas".
    const char* label;
    // Whether a role that is not an administrator's has it when the store is made or upgraded.
    bool seller_default;
};

// Every permission, in the order the tab shows them.
const std::vector<PermissionInfo>& all_permissions();
// The entry of `key`; a key not in the list gives one with the key as its label.
PermissionInfo permission_info(const std::string& key);
// "No tiene permiso para anular ventas." — what a refused user reads.
std::string permission_refusal(const std::string& key);

// One role and its switches, as the "Permisos" tab edits them.
struct RolePermission {
    int64_t rol_id = 0;
    std::string rol_nombre;
    std::string permiso;
    bool permitido = false;
};

}  // namespace vendara
