/*
 * Holds the one table that ties each permission key to its label and seller default, and builds
 * the refusal text from it. permission_refusal looks the key up through permission_info, which
 * walks the list from all_permissions. A label therefore serves both as a switch's text and as the
 * end of a sentence, so it has to read well after "No tiene permiso para".
 */
#include "records/permission.h"

namespace vendara {

const std::vector<PermissionInfo>& all_permissions() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<PermissionInfo> list = {
        {perm::ventas_vender, "Vender en el punto de venta", true},
        {perm::caja_operar, "Abrir y cerrar su propia caja", true},
        {perm::cobros_registrar, "Registrar abonos de clientes", true},
        {perm::ventas_aparcar, "Aparcar y recuperar ventas", true},
        {perm::productos_consultar, "Consultar productos", true},
        {perm::ventas_anular, "Anular ventas", false},
        {perm::precios_cambiar, "Cambiar precios y costos", false},
        {perm::productos_editar, "Crear, editar y eliminar productos y categorías", false},
        {perm::stock_ajustar, "Ajustar el stock", false},
        {perm::inventario_contar, "Hacer conteos de inventario", false},
        {perm::compras_registrar, "Registrar compras", false},
        {perm::catalogo_importar_exportar, "Importar y exportar el catálogo", false},
        {perm::costos_ver, "Ver costos y márgenes", false},
        {perm::reportes_ver_todos, "Ver el tablero y los reportes de todos los cajeros", false},
        {perm::tasa_cambiar, "Cambiar la tasa de cambio", false},
        {perm::clientes_credito, "Gestionar el crédito de los clientes", false},
        {perm::caja_abrir_gaveta, "Abrir la gaveta sin venta", false},
        {perm::usuarios_gestionar, "Gestionar usuarios y permisos", false},
        {perm::config_cambiar, "Cambiar la configuración y los métodos de pago", false},
        {perm::datos_mantenimiento, "Respaldar, restaurar, compactar y reiniciar los datos", false},
        {perm::datos_migrar, "Migrar los datos a un servidor", false},
        {perm::auditoria_ver, "Ver la auditoría", false},
    };
    return list;
}

PermissionInfo permission_info(const std::string& key) {
    // Comparing a std::string with a C string compares the text, not the pointers.
    for (const PermissionInfo& p : all_permissions())
        if (key == p.key) return p;
    // A null label marks an unknown key. Check it before making a std::string from it, which a
    // null pointer does not allow.
    return {nullptr, nullptr, false};
}

std::string permission_refusal(const std::string& key) {
    // A void keeps the words sellers have always read for it.
    if (key == perm::ventas_anular) return "Solo administradores pueden acceder.";
    PermissionInfo info = permission_info(key);
    if (!info.label) return "No tiene permiso para esta acción (" + key + ").";
    std::string what = info.label;
    // Every label starts with a capital of plain ASCII.
    if (!what.empty() && what[0] >= 'A' && what[0] <= 'Z') what[0] = static_cast<char>(what[0] - 'A' + 'a');
    // "precios.cambiar" gives "No tiene permiso para cambiar precios y costos."
    return "No tiene permiso para " + what + ".";
}

}  // namespace vendara
