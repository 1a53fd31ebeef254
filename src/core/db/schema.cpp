#include "db/schema.h"

#include "util/search_text.h"

namespace vendara {

namespace {
// Shorthands for the common declarations on both engines.
ColumnDef key(const std::string& n) {
    return {n, "INTEGER PRIMARY KEY AUTOINCREMENT", "INT NOT NULL AUTO_INCREMENT PRIMARY KEY"};
}
ColumnDef integer(const std::string& n, const std::string& extra = "") {
    return {n, "INTEGER" + (extra.empty() ? "" : " " + extra), "INT" + (extra.empty() ? "" : " " + extra)};
}
ColumnDef real(const std::string& n, const std::string& extra = "") {
    return {n, "REAL" + (extra.empty() ? "" : " " + extra), "DOUBLE" + (extra.empty() ? "" : " " + extra)};
}
ColumnDef text(const std::string& n, const std::string& extra = "") {
    return {n, "TEXT" + (extra.empty() ? "" : " " + extra), "TEXT" + (extra.empty() ? "" : " " + extra)};
}
// A text that is UNIQUE, a key or a join column needs a bounded type on MySQL.
ColumnDef vtext(const std::string& n, const std::string& extra = "", int len = 191) {
    return {n, "TEXT" + (extra.empty() ? "" : " " + extra),
            "VARCHAR(" + std::to_string(len) + ")" + (extra.empty() ? "" : " " + extra)};
}
ColumnDef with_backfill(ColumnDef c, const std::string& sql) {
    c.backfill = sql;
    return c;
}
ColumnDef stamp(const std::string& n, bool now_default) {
    return {n, now_default ? "TIMESTAMP DEFAULT CURRENT_TIMESTAMP" : "TIMESTAMP",
            now_default ? "TIMESTAMP NULL DEFAULT CURRENT_TIMESTAMP" : "TIMESTAMP NULL DEFAULT NULL"};
}
}  // namespace

const std::vector<TableDef>& schema_tables() {
    static const std::vector<TableDef> tables = {
        {"rol", {key("rol_id"), vtext("rol_nombre", "NOT NULL UNIQUE", 64), text("rol_descripcion")}, "", ""},
        {"categoria", {key("categoria_id"), text("categoria_nombre", "NOT NULL"), text("categoria_ubicacion")}, "", ""},
        {"producto",
         {key("producto_id"), vtext("producto_codigo", "UNIQUE"), vtext("producto_nombre", "NOT NULL", 255),
          text("producto_descripcion"), integer("categoria_id"), real("producto_precio_compra", "DEFAULT 0"),
          real("producto_precio_venta_1", "DEFAULT 0"), real("producto_stock_total", "DEFAULT 0"),
          real("producto_stock_minimo", "DEFAULT 0"), vtext("producto_tipo_unidad", "DEFAULT 'Unidad'", 32),
          real("producto_margen_utilidad", "DEFAULT 0"), integer("exento_iva", "DEFAULT 0"),
          // The IVA category: 'E' exento, 'G' general, 'R' reducida, 'A' adicional. exento_iva
          // follows it (1 only for 'E') for readers that know only the flag.
          with_backfill(vtext("producto_impuesto", "DEFAULT 'G'", 1),
                        "UPDATE producto SET producto_impuesto = CASE WHEN COALESCE(exento_iva, 0) = 1 THEN 'E' "
                        "ELSE 'G' END")},
         "", ""},
        {"cliente",
         {key("cliente_id"), vtext("cliente_nombre", "NOT NULL", 255), vtext("cliente_numero_documento", "UNIQUE"),
          text("cliente_direccion"), text("cliente_telefono"), text("cliente_email"),
          real("cliente_limite_credito", "DEFAULT 0"), integer("cliente_dias_credito", "DEFAULT 0"),
          vtext("cliente_estado", "DEFAULT 'activo'", 32),
          // Raised by every sale on credit to the client: two such sales racing on two cluster
          // nodes both write this row, so the second to commit loses certification and runs
          // again, and then sees the first one's debt.
          integer("cliente_credito_version", "DEFAULT 0")},
         "", ""},
        {"usuario",
         {key("usuario_id"), vtext("usuario_usuario", "UNIQUE NOT NULL"), text("usuario_clave", "NOT NULL"),
          text("usuario_nombre", "NOT NULL"), text("usuario_apellido"), vtext("usuario_email"),
          integer("rol_id", "NOT NULL"), integer("caja_id", "DEFAULT 1"),
          // The quick-unlock PIN (bcrypt, empty when none), and the failed sign-ins in a row with
          // the moment (seconds since the epoch) before which the next attempt must wait.
          text("usuario_pin"), integer("usuario_fallos", "DEFAULT 0"), integer("usuario_espera_hasta", "DEFAULT 0")},
         "FOREIGN KEY (rol_id) REFERENCES rol(rol_id)", ""},
        {"empresa_config",
         {{"empresa_config_id", "INTEGER PRIMARY KEY CHECK (empresa_config_id = 1)",
           "INT NOT NULL PRIMARY KEY CHECK (empresa_config_id = 1)"},
          text("empresa_nombre"), text("empresa_rif"), text("empresa_email"), text("empresa_direccion"),
          text("empresa_telefono"), integer("setup_completado", "DEFAULT 0"),
          vtext("preferencia_tasa", "DEFAULT 'BCV'", 16), integer("mod_licoreria", "DEFAULT 0"),
          integer("mod_panaderia", "DEFAULT 0"), integer("mod_restaurante", "DEFAULT 0"),
          integer("db_sync_enabled", "DEFAULT 0"), text("db_host"), text("db_user"), text("db_pass"),
          text("db_name"), integer("db_port"),
          // IGTF on payments in foreign currency: off unless the business is a special taxpayer.
          integer("igtf_activo", "DEFAULT 0"), real("igtf_porcentaje", "DEFAULT 3"),
          // "Cierre a ciegas": the closing count is typed without seeing the expected cash.
          integer("cierre_a_ciegas", "DEFAULT 0"),
          // Shelf prices hold the IVA (the Venezuelan custom); the category new products take.
          integer("precios_incluyen_iva", "DEFAULT 1"), vtext("iva_categoria_defecto", "DEFAULT 'G'", 1),
          // The minimum stock of a product that has none of its own: at or below it is low stock.
          real("stock_minimo_defecto", "DEFAULT 5"),
          // Minutes without use after which a terminal locks itself; 0: it never does.
          integer("bloqueo_minutos", "DEFAULT 0")},
         "", ""},
        // fuente: where the rate came from ("BCV (Oficial)", "manual"); fecha_fuente: the moment the
        // source published it, or the moment it was typed, as local "YYYY-MM-DD HH:MM:SS".
        {"tasa_dia",
         {key("id"), real("tasa", "NOT NULL"), stamp("fecha", true), text("fuente"), text("fecha_fuente")},
         "",
         ""},
        {"metodo_pago",
         {key("metodo_pago_id"), text("metodo_pago_nombre", "NOT NULL"), integer("metodo_pago_referencia", "DEFAULT 0"),
          integer("metodo_pago_activo", "DEFAULT 1"),
          // The currency the method is paid in: "USD" (dollars) or "VES" (bolívares).
          with_backfill(vtext("metodo_pago_moneda", "DEFAULT 'USD'", 3),
                        "UPDATE metodo_pago SET metodo_pago_moneda = 'VES' WHERE metodo_pago_nombre LIKE '%Bol%' "
                        "OR metodo_pago_nombre LIKE '%Móvil%' OR metodo_pago_nombre LIKE '%Movil%'")},
         "", ""},
        {"config_impresora",
         {{"id", "INTEGER PRIMARY KEY CHECK (id = 1)", "INT NOT NULL PRIMARY KEY CHECK (id = 1)"},
          vtext("tipo", "DEFAULT 'Ticket'", 32), vtext("puerto", "DEFAULT 'USB'", 32),
          integer("baudrate", "DEFAULT 9600"), vtext("ancho_papel", "DEFAULT '80mm'", 16), text("encabezado"),
          text("pie_pagina")},
         "", ""},
        {"venta",
         {key("venta_id"), vtext("venta_codigo", "UNIQUE", 64), vtext("venta_fecha", "", 10), vtext("venta_hora", "", 8),
          real("venta_total"), real("venta_pagado"), real("venta_cambio"), vtext("venta_tipo", "DEFAULT 'Contado'", 32),
          integer("usuario_id"), integer("cliente_id"), integer("caja_id", "DEFAULT 1"), integer("sesion_id"),
          real("tasa_cambio", "DEFAULT 1.0"), vtext("venta_estado", "DEFAULT 'completada'", 32),
          vtext("fecha_vencimiento", "", 10),
          // IGTF charged on the sale's dollar tenders, in dollars, on top of venta_total.
          real("venta_igtf", "DEFAULT 0"),
          // A void keeps the sale ('anulada'): why, when (local time, as the sale's), by whom, and
          // the open session it was booked to (the sale's own, or the voider's when the sale's
          // session was already closed; empty when no drawer was concerned).
          vtext("venta_anulacion_motivo", "", 255), vtext("venta_anulacion_fecha", "", 19),
          integer("venta_anulacion_usuario_id"), integer("venta_anulacion_sesion_id"),
          // The fiscal machine's invoice for the sale: its number, the machine's serial and the
          // control number (serial and number as the tax office reads them); empty until printed.
          vtext("venta_fiscal_numero", "", 32), vtext("venta_fiscal_serial", "", 32),
          vtext("venta_fiscal_control", "", 64)},
         "FOREIGN KEY (usuario_id) REFERENCES usuario(usuario_id), FOREIGN KEY (cliente_id) REFERENCES "
         "cliente(cliente_id), FOREIGN KEY (sesion_id) REFERENCES sesion_caja(sesion_id)",
         ""},
        {"venta_detalle",
         {key("detalle_id"), real("venta_detalle_cantidad"), real("venta_detalle_precio_compra", "DEFAULT 0"),
          real("venta_detalle_precio_venta"), real("venta_detalle_total"), text("venta_detalle_descripcion"),
          vtext("venta_codigo", "", 64), integer("producto_id"),
          // The line's IVA as it was charged, in dollars to the cent: the product's category at
          // the time of sale, its rate in percent, and base + tax = venta_detalle_total. Lines
          // stored before taxes were kept take their product's category at the rates of then
          // (16 %, 8 %, 31 %), with prices holding the tax.
          with_backfill(vtext("venta_detalle_impuesto", "", 1),
                        "UPDATE venta_detalle SET venta_detalle_impuesto = COALESCE((SELECT p.producto_impuesto FROM "
                        "producto p WHERE p.producto_id = venta_detalle.producto_id), 'G')"),
          with_backfill(real("venta_detalle_alicuota"),
                        "UPDATE venta_detalle SET venta_detalle_alicuota = CASE venta_detalle_impuesto WHEN 'E' THEN 0 "
                        "WHEN 'R' THEN 8 WHEN 'A' THEN 31 ELSE 16 END"),
          with_backfill(real("venta_detalle_base"),
                        "UPDATE venta_detalle SET venta_detalle_base = ROUND(COALESCE(venta_detalle_total, 0) * 100 / "
                        "(100 + venta_detalle_alicuota), 2)"),
          with_backfill(real("venta_detalle_iva"),
                        "UPDATE venta_detalle SET venta_detalle_iva = ROUND(COALESCE(venta_detalle_total, 0) - "
                        "venta_detalle_base, 2)")},
         "FOREIGN KEY (venta_codigo) REFERENCES venta(venta_codigo), FOREIGN KEY (producto_id) REFERENCES "
         "producto(producto_id)",
         ""},
        // The IVA figures of each tax document: a sale ('venta'), and its void ('anulacion') with
        // the same figures of opposite sign, dated the day of the void. exento + bases + taxes =
        // total (the sale's venta_total); IGTF is apart. What the sales book and the reports read.
        {"venta_impuesto",
         {key("impuesto_id"), vtext("venta_codigo", "NOT NULL", 64), vtext("documento", "DEFAULT 'venta'", 16),
          vtext("fecha", "", 10), vtext("hora", "", 8), real("total", "DEFAULT 0"), real("exento", "DEFAULT 0"),
          real("base_general", "DEFAULT 0"), real("iva_general", "DEFAULT 0"), real("alicuota_general", "DEFAULT 0"),
          real("base_reducida", "DEFAULT 0"), real("iva_reducida", "DEFAULT 0"), real("alicuota_reducida", "DEFAULT 0"),
          real("base_adicional", "DEFAULT 0"), real("iva_adicional", "DEFAULT 0"),
          real("alicuota_adicional", "DEFAULT 0"), real("igtf", "DEFAULT 0"),
          // Given by a fiscal machine when one printed the document; empty otherwise.
          vtext("numero_control", "", 64)},
         "FOREIGN KEY (venta_codigo) REFERENCES venta(venta_codigo)", ""},
        // The IVA rates as configured, each from the day it takes effect: clave is iva_general,
        // iva_reducida or iva_adicional (the total rate of luxury goods). A sale takes, per key,
        // the row with the latest day not after its own.
        {"iva_alicuota",
         {key("alicuota_id"), vtext("clave", "NOT NULL", 32), real("alicuota", "NOT NULL"),
          vtext("vigente_desde", "NOT NULL", 10)},
         "", ""},
        {"sesion_caja",
         {key("sesion_id"), integer("usuario_id"), stamp("fecha_apertura", true), stamp("fecha_cierre", false),
          real("monto_inicial"), real("monto_sistema", "DEFAULT 0"), real("monto_real", "DEFAULT 0"),
          real("diferencia", "DEFAULT 0"), vtext("estado", "DEFAULT 'abierta'", 16),
          // The drawer per currency: cash expected in dollars and in bolívares (float, cash
          // tenders, change), and what was counted of each at closing. monto_sistema stays the
          // dollar equivalent for older readers.
          with_backfill(real("efectivo_usd", "DEFAULT 0"), "UPDATE sesion_caja SET efectivo_usd = monto_sistema"),
          real("efectivo_bs", "DEFAULT 0"), real("monto_inicial_bs", "DEFAULT 0"),
          with_backfill(real("real_usd", "DEFAULT 0"), "UPDATE sesion_caja SET real_usd = monto_real"),
          real("real_bs", "DEFAULT 0"),
          // 1 when fecha_apertura / fecha_cierre are local time, as sales' times are; rows of
          // earlier versions were written in UTC by SQLite and are brought to local time once.
          with_backfill(integer("fechas_locales", "DEFAULT 1"), "UPDATE sesion_caja SET fechas_locales = 0"),
          // The fiscal machine's Z counter printed at this session's closing; none without a machine.
          integer("sesion_fiscal_z")},
         "FOREIGN KEY (usuario_id) REFERENCES usuario(usuario_id)", ""},
        // The closure of a session as it was worked out once, at closing: expected and counted
        // cash per currency, their differences and the dollar equivalents. Views and the report
        // show these figures; nothing recomputes them. metodos_guardados is 0 on closures of
        // earlier versions, whose method lines were never stored.
        {"cierre_caja",
         {key("cierre_id"), integer("sesion_id", "NOT NULL UNIQUE"), vtext("fecha_cierre", "", 19),
          real("tasa", "DEFAULT 0"), integer("por_moneda", "DEFAULT 0"), real("monto_inicial", "DEFAULT 0"),
          real("monto_inicial_bs", "DEFAULT 0"), real("esperado_usd", "DEFAULT 0"), real("esperado_bs", "DEFAULT 0"),
          real("contado_usd", "DEFAULT 0"), real("contado_bs", "DEFAULT 0"), real("diferencia_usd", "DEFAULT 0"),
          real("diferencia_bs", "DEFAULT 0"), real("esperado", "DEFAULT 0"), real("contado", "DEFAULT 0"),
          real("diferencia", "DEFAULT 0"), integer("ventas_contado", "DEFAULT 0"), real("total_contado", "DEFAULT 0"),
          integer("ventas_credito", "DEFAULT 0"), real("total_credito", "DEFAULT 0"), real("igtf", "DEFAULT 0"),
          integer("metodos_guardados", "DEFAULT 1")},
         "FOREIGN KEY (sesion_id) REFERENCES sesion_caja(sesion_id)", ""},
        // What each method took in a closed session: grupo 'venta' (sales' tenders, change as its
        // own line), 'abono' (payments on account) or 'reembolso' (cash given back in the session).
        {"cierre_caja_metodo",
         {key("linea_id"), integer("sesion_id", "NOT NULL"), vtext("grupo", "NOT NULL", 16), integer("orden", "DEFAULT 0"),
          text("metodo"), vtext("moneda", "DEFAULT 'USD'", 3), integer("efectivo", "DEFAULT 0"),
          real("monto_usd", "DEFAULT 0"), real("monto", "DEFAULT 0"), integer("pagos", "DEFAULT 0")},
         "FOREIGN KEY (sesion_id) REFERENCES sesion_caja(sesion_id)", ""},
        {"caja",
         {key("caja_id"), text("caja_nombre"), real("caja_efectivo", "DEFAULT 0"),
          vtext("caja_estado", "DEFAULT 'abierta'", 16)},
         "", ""},
        // What each sale, void, payment, opening and closing moved in or out of a register's cash,
        // one row each: terminals (and cluster nodes) only ever add rows here, so they never wait
        // for, or conflict over, the register's own row. Its cash is caja_efectivo plus these.
        {"caja_movimiento",
         {key("caja_movimiento_id"), integer("caja_id", "NOT NULL DEFAULT 1"), real("movimiento_monto", "DEFAULT 0")},
         "", ""},
        {"cuenta_por_cobrar",
         {key("cuenta_id"), vtext("venta_codigo", "", 64), integer("cliente_id"), real("cuenta_monto_total"),
          real("cuenta_saldo"), vtext("cuenta_fecha_vencimiento", "", 10), vtext("estado", "DEFAULT 'Pendiente'", 32)},
         "FOREIGN KEY (venta_codigo) REFERENCES venta(venta_codigo), FOREIGN KEY (cliente_id) REFERENCES "
         "cliente(cliente_id)",
         ""},
        {"cuenta_por_cobrar_pago",
         {key("pago_id"), integer("cuenta_id"), real("pago_monto"), stamp("pago_fecha", true),
          // How it was paid: only cash payments went into the register, so only they come out of
          // it when the sale is voided. Empty on payments recorded before it was kept.
          text("pago_metodo"),
          // The cash session whose drawer a cash payment went into; empty before it was kept.
          integer("sesion_id"),
          // The currency of the method and the amount in it (bolívares at the day's rate).
          vtext("pago_moneda", "DEFAULT 'USD'", 3), real("pago_monto_moneda"),
          // When its sale is voided: the open session the payment was given back from (its own
          // while open, else the voider's); empty otherwise.
          integer("pago_anulado_sesion_id"),
          // The bank reference of a method that asks for one (Pago Móvil, transfers).
          vtext("pago_referencia", "", 64)},
         "FOREIGN KEY (cuenta_id) REFERENCES cuenta_por_cobrar(cuenta_id)", ""},
        // One row per tender of a sale, and the change given as a row of its own (negative).
        // A sale's rows add up, in dollars at its rate, to its total (plus its IGTF); a credit
        // sale has none, and sales recorded before the table existed have none either.
        {"venta_pago",
         {key("pago_id"), vtext("venta_codigo", "NOT NULL", 64), integer("metodo_pago_id"),
          vtext("metodo_pago_nombre", "", 191), vtext("pago_moneda", "DEFAULT 'USD'", 3),
          real("pago_monto", "NOT NULL"),  // in pago_moneda
          real("pago_monto_usd", "NOT NULL"), real("pago_monto_bs", "NOT NULL"), real("pago_tasa", "NOT NULL"),
          vtext("pago_referencia", "", 64), integer("pago_efectivo", "DEFAULT 0"), integer("pago_cambio", "DEFAULT 0"),
          real("pago_igtf", "DEFAULT 0")},  // dollars, included in pago_monto_usd
         "FOREIGN KEY (venta_codigo) REFERENCES venta(venta_codigo)", ""},
        // The sales reports' figures of each past day, by grouping, cashier and key, and the
        // fingerprint of the day they were added up from; written only by the reports, which
        // add a day up again when its fingerprint changed (repositories/report_day_cache.h).
        {"informe_dia",
         {vtext("agrupacion", "NOT NULL", 16), vtext("fecha", "NOT NULL", 10), integer("usuario_id", "NOT NULL DEFAULT 0"),
          vtext("clave", "NOT NULL", 191), text("etiqueta"), integer("ventas", "DEFAULT 0"), real("cantidad", "DEFAULT 0"),
          real("monto_usd", "DEFAULT 0"), real("monto_bs", "DEFAULT 0"), real("costo", "DEFAULT 0")},
         "PRIMARY KEY (agrupacion, fecha, usuario_id, clave)", "PRIMARY KEY (agrupacion, fecha, usuario_id, clave)"},
        {"informe_dia_huella",
         {vtext("agrupacion", "NOT NULL", 16), vtext("fecha", "NOT NULL", 10), vtext("huella", "", 191)},
         "PRIMARY KEY (agrupacion, fecha)", "PRIMARY KEY (agrupacion, fecha)"},
        {"licoreria_deposito",
         {key("deposito_id"), vtext("venta_codigo", "", 64), integer("cliente_id"), integer("producto_id"),
          real("cantidad_total"), real("cantidad_despachada", "DEFAULT 0"), stamp("fecha_registro", true),
          // 'activo', or 'anulado' when its sale was voided: closed, with its dispatches kept.
          vtext("deposito_estado", "DEFAULT 'activo'", 16)},
         "FOREIGN KEY (venta_codigo) REFERENCES venta(venta_codigo), FOREIGN KEY (cliente_id) REFERENCES "
         "cliente(cliente_id), FOREIGN KEY (producto_id) REFERENCES producto(producto_id)",
         ""},
        // One row per hand-over of a deposit, so the shop can say when and how much a client took.
        {"licoreria_despacho",
         {key("despacho_id"), integer("deposito_id", "NOT NULL"), real("despacho_cantidad", "NOT NULL"),
          stamp("despacho_fecha", true)},
         "FOREIGN KEY (deposito_id) REFERENCES licoreria_deposito(deposito_id)", ""},
        {"restaurante_mesa",
         {key("mesa_id"), text("mesa_numero", "NOT NULL"), integer("mesa_capacidad", "DEFAULT 2"), text("mesa_ubicacion"),
          vtext("mesa_estado", "DEFAULT 'disponible'", 32), text("mesa_reserva_nombre")},
         "", ""},
        {"restaurante_orden",
         {key("orden_id"), integer("mesa_id"), integer("usuario_id"), integer("cliente_id", "DEFAULT 1"),
          stamp("orden_fecha", true), vtext("orden_estado", "DEFAULT 'abierta'", 32), real("orden_total", "DEFAULT 0")},
         "FOREIGN KEY (mesa_id) REFERENCES restaurante_mesa(mesa_id)", ""},
        {"restaurante_orden_detalle",
         {key("detalle_id"), integer("orden_id"), integer("producto_id"), real("cantidad"), real("precio_venta"),
          real("subtotal"),
          // The waiter's note for the kitchen ("sin cebolla"), and how much of the line the kitchen
          // was already sent, so a second send prints only what was added since. Lines of orders
          // already past "abierta" when the column came were sent whole.
          text("nota"),
          with_backfill(real("cantidad_enviada", "DEFAULT 0"),
                        "UPDATE restaurante_orden_detalle SET cantidad_enviada = cantidad WHERE orden_id IN "
                        "(SELECT orden_id FROM restaurante_orden WHERE orden_estado <> 'abierta')")},
         "FOREIGN KEY (orden_id) REFERENCES restaurante_orden(orden_id), FOREIGN KEY (producto_id) REFERENCES "
         "producto(producto_id)",
         ""},
        {"carrito_temporal",
         {integer("usuario_id", "NOT NULL"), vtext("tab_id", "NOT NULL", 191), {"carrito_data", "TEXT", "LONGTEXT"},
          stamp("fecha_actualizacion", true)},
         "PRIMARY KEY (usuario_id, tab_id)", "PRIMARY KEY (usuario_id, tab_id)"},
        // The fiscal outbox: each document a fiscal machine owes a stored sale (its invoice, the
        // credit note of its void). 'pendiente' until tried, 'fallido' after a failed try (it
        // still waits), 'impreso' with the machine's number. numero_previo is the machine's last
        // number of that kind read just before the latest try: a larger one later means it printed.
        {"documento_fiscal",
         {key("documento_fiscal_id"), vtext("venta_codigo", "NOT NULL", 64), vtext("df_tipo", "NOT NULL", 16),
          vtext("df_estado", "DEFAULT 'pendiente'", 16), vtext("df_numero", "", 32), vtext("df_serial", "", 32),
          integer("df_numero_z"), integer("df_intentos", "DEFAULT 0"), vtext("df_ultimo_error", "", 255),
          integer("df_numero_previo"), vtext("df_creado", "", 19), vtext("df_impreso", "", 19)},
         "", ""},
        // Each role's switch of each permission (records/permission.h); a key a role has no row
        // for takes its default.
        {"rol_permiso",
         {integer("rol_id", "NOT NULL"), vtext("permiso", "NOT NULL", 64), integer("permitido", "DEFAULT 0")},
         "PRIMARY KEY (rol_id, permiso)", "PRIMARY KEY (rol_id, permiso)"},
        // The audit trail: who did what to which object, approved by whom, on which terminal, the
        // value before and after, why, and whether it was done or refused. Written in the
        // transaction of what it records.
        {"auditoria",
         {key("auditoria_id"), vtext("fecha", "NOT NULL", 19), integer("usuario_id"), vtext("usuario_nombre", "", 191),
          integer("aprobador_id"), vtext("aprobador_nombre", "", 191), vtext("terminal", "", 191),
          vtext("accion", "NOT NULL", 64), text("objeto"), text("antes"), text("despues"), text("motivo"),
          vtext("resultado", "DEFAULT 'hecho'", 16)},
         "", ""},
        {"receta",
         {key("receta_id"), integer("producto_id", "UNIQUE"), text("receta_nombre")},
         "FOREIGN KEY (producto_id) REFERENCES producto(producto_id)", ""},
        // One row: the counter of catalogue changes its triggers raise (see db/catalogue_version.h).
        {"catalogo_version",
         {{"id", "INTEGER PRIMARY KEY CHECK (id = 1)", "INT NOT NULL PRIMARY KEY CHECK (id = 1)"},
          {"version", "INTEGER NOT NULL DEFAULT 0", "BIGINT NOT NULL DEFAULT 0"}},
         "", ""},
        {"receta_detalle",
         // Its own key, so that a cluster that replicates rows by their key can hold it.
         {integer("receta_id"), integer("insumo_id"), real("cantidad"), key("receta_detalle_id")},
         "FOREIGN KEY (receta_id) REFERENCES receta(receta_id), FOREIGN KEY (insumo_id) REFERENCES "
         "producto(producto_id)",
         ""},
        // One row per change of a product's stock, written in the transaction of the change: the
        // signed quantity, the stock the product was left with and its cost then (dollars). A
        // product's quantities add up to its stock.
        {"inventario_movimiento",
         {key("movimiento_id"), integer("producto_id", "NOT NULL"), vtext("movimiento_fecha", "", 19),
          vtext("movimiento_tipo", "NOT NULL", 32), real("movimiento_cantidad", "NOT NULL"),
          real("movimiento_stock_resultante"), real("movimiento_costo_unitario", "DEFAULT 0"),
          vtext("movimiento_referencia", "", 191), integer("usuario_id"), vtext("movimiento_motivo", "", 255)},
         "", ""},
        {"proveedor",
         {key("proveedor_id"), vtext("proveedor_nombre", "NOT NULL", 255), vtext("proveedor_rif", "", 32),
          vtext("proveedor_telefono", "", 64), vtext("proveedor_contacto", "", 255), text("proveedor_notas"),
          integer("proveedor_activo", "DEFAULT 1")},
         "", ""},
        // A delivery from a supplier: amounts in the currency it was invoiced in ('USD' or 'VES',
        // bolívares at compra_tasa) and their dollar value, which is what costs are kept in.
        {"compra",
         {key("compra_id"), integer("proveedor_id"), vtext("compra_factura", "", 64), vtext("compra_fecha_factura", "", 10),
          vtext("compra_fecha", "", 19), vtext("compra_moneda", "DEFAULT 'USD'", 3), real("compra_tasa", "DEFAULT 1"),
          real("compra_total", "DEFAULT 0"), real("compra_total_usd", "DEFAULT 0"), integer("usuario_id"),
          vtext("compra_estado", "DEFAULT 'registrada'", 16), vtext("compra_anulacion_motivo", "", 255),
          vtext("compra_anulacion_fecha", "", 19), integer("compra_anulacion_usuario_id")},
         "", ""},
        {"compra_detalle",
         {key("detalle_id"), integer("compra_id", "NOT NULL"), integer("producto_id", "NOT NULL"),
          real("cantidad", "NOT NULL"), real("costo_unitario", "NOT NULL"), real("costo_unitario_usd", "NOT NULL"),
          real("total_usd", "DEFAULT 0"), real("costo_anterior", "DEFAULT 0"),
          // The average this line left: while the product still has it, a void puts back costo_anterior.
          real("costo_resultante", "DEFAULT 0")},
         "", ""},
    };
    return tables;
}

const std::vector<IndexDef>& schema_indexes() {
    // Lookups that the hot paths make on large tables.
    static const std::vector<IndexDef> indexes = {
        {"idx_venta_fecha", "venta", "venta_fecha"},
        {"idx_documento_fiscal_venta", "documento_fiscal", "venta_codigo, df_tipo", true},
        {"idx_documento_fiscal_estado", "documento_fiscal", "df_estado"},
        {"idx_venta_detalle_codigo", "venta_detalle", "venta_codigo"},
        {"idx_venta_detalle_producto", "venta_detalle", "producto_id"},
        {"idx_producto_categoria", "producto", "categoria_id"},
        {"idx_cxc_cliente", "cuenta_por_cobrar", "cliente_id"},
        {"idx_cxc_venta", "cuenta_por_cobrar", "venta_codigo"},
        {"idx_cxc_vencimiento", "cuenta_por_cobrar", "cuenta_fecha_vencimiento"},
        {"idx_cxc_pago_cuenta", "cuenta_por_cobrar_pago", "cuenta_id"},
        {"idx_sesion_usuario_estado", "sesion_caja", "usuario_id, estado"},
        {"idx_cierre_metodo_sesion", "cierre_caja_metodo", "sesion_id"},
        {"idx_orden_mesa", "restaurante_orden", "mesa_id"},
        {"idx_orden_detalle_orden", "restaurante_orden_detalle", "orden_id"},
        {"idx_receta_detalle_receta", "receta_detalle", "receta_id"},
        {"idx_deposito_cliente", "licoreria_deposito", "cliente_id"},
        // The dashboard's counts and the pending lists, which otherwise read whole tables.
        {"idx_producto_stock", "producto", "producto_stock_total"},
        {"idx_venta_cliente", "venta", "cliente_id"},
        {"idx_venta_tipo", "venta", "venta_tipo"},
        // The dashboard's sale-type count over its recent days, read from the index alone.
        {"idx_venta_fecha_tipo", "venta", "venta_fecha, venta_tipo"},
        // The receivables view's debts per client and overdue total, read from the index alone.
        {"idx_cxc_estado_cliente_saldo", "cuenta_por_cobrar", "estado, cliente_id, cuenta_saldo"},
        {"idx_cxc_estado_vence_saldo", "cuenta_por_cobrar", "estado, cuenta_fecha_vencimiento, cuenta_saldo"},
        {"idx_cxc_estado_vencimiento", "cuenta_por_cobrar", "estado, cuenta_fecha_vencimiento"},
        {"idx_cxc_pago_fecha", "cuenta_por_cobrar_pago", "pago_fecha"},
        {"idx_deposito_venta_producto", "licoreria_deposito", "venta_codigo, producto_id"},
        {"idx_despacho_deposito", "licoreria_despacho", "deposito_id"},
        // A client's sales newest first (the liquor store's pending lines), without sorting every
        // sale of a client who buys every day.
        {"idx_venta_cliente_fecha", "venta", "cliente_id, venta_fecha, venta_id"},
        {"idx_orden_estado", "restaurante_orden", "orden_estado"},
        {"idx_venta_pago_codigo", "venta_pago", "venta_codigo"},
        // The sales book reads a month of tax documents; a void finds its sale's figures.
        {"idx_venta_impuesto_fecha", "venta_impuesto", "fecha"},
        {"idx_venta_impuesto_codigo", "venta_impuesto", "venta_codigo, documento"},
        // A bank reference is looked up at every sale that carries one (it may pay one sale only).
        {"idx_venta_pago_referencia", "venta_pago", "pago_referencia"},
        {"idx_venta_sesion", "venta", "sesion_id"},
        // Sales reports read every line of a period's sales: with these columns in the index the
        // lines are summed without visiting the table.
        {"idx_venta_detalle_informe", "venta_detalle",
         "venta_codigo, producto_id, venta_detalle_cantidad, venta_detalle_total, venta_detalle_precio_compra"},
        // A report's fingerprint of each day (how many sales count, their ids) from the index alone.
        {"idx_venta_fecha_usuario", "venta", "venta_fecha, usuario_id, venta_estado"},
        // The audit view reads a range of days, by user or by action.
        {"idx_auditoria_fecha", "auditoria", "fecha"},
        {"idx_auditoria_accion_fecha", "auditoria", "accion, fecha"},
        {"idx_auditoria_usuario_fecha", "auditoria", "usuario_id, fecha"},
        {"idx_cxc_pago_sesion", "cuenta_por_cobrar_pago", "sesion_id"},
        // The catalogue is listed, searched and paged by name: the index holds what a page's
        // conditions read, so a search walks it without reading the products it skips.
        {"idx_producto_nombre", "producto", "producto_nombre, producto_id, producto_codigo, producto_stock_total, categoria_id"},
        // A product's history in order (its date range is read along it), and the purchases by date.
        {"idx_movimiento_producto", "inventario_movimiento", "producto_id, movimiento_id"},
        {"idx_compra_fecha", "compra", "compra_fecha"},
        {"idx_compra_detalle_compra", "compra_detalle", "compra_id"},
    };
    return indexes;
}

namespace {
// The folded name and code of a product, as one text: the separator (U+001F) is never typed,
// so no search matches across the two.
std::string folded_text(const std::string& row) {
    return sqlite_fold_sql(row + ".producto_nombre") + " || char(31) || " +
           sqlite_fold_sql("coalesce(" + row + ".producto_codigo, '')");
}
}  // namespace

std::vector<std::string> product_search_index_sql() {
    auto fold_new = [](const char* col) { return sqlite_fold_sql(std::string("new.") + col); };
    const std::string insert_new =
        "INSERT OR REPLACE INTO producto_fts (rowid, nombre, codigo) VALUES (new.producto_id, " +
        fold_new("producto_nombre") + ", " + fold_new("producto_codigo") +
        "); INSERT OR REPLACE INTO producto_busqueda (producto_id, nombre, texto) VALUES (new.producto_id, "
        "new.producto_nombre, " + folded_text("new") + ");";
    const std::string delete_old = "DELETE FROM producto_fts WHERE rowid = old.producto_id; "
                                   "DELETE FROM producto_busqueda WHERE producto_id = old.producto_id;";
    return {
        "CREATE VIRTUAL TABLE IF NOT EXISTS producto_fts USING fts5(nombre, codigo, tokenize = 'trigram')",
        // The same folded text in a plain table, walked in name order for searches too short for
        // trigrams: the index holds the text, so a page needs no read of the products it skips.
        "CREATE TABLE IF NOT EXISTS producto_busqueda (producto_id INTEGER PRIMARY KEY, nombre TEXT, texto TEXT)",
        "CREATE INDEX IF NOT EXISTS idx_producto_busqueda_orden ON producto_busqueda (nombre, producto_id, texto)",
        // Triggers are made anew, so an upgrade brings their current form.
        "DROP TRIGGER IF EXISTS producto_fts_insert",
        "DROP TRIGGER IF EXISTS producto_fts_delete",
        "DROP TRIGGER IF EXISTS producto_fts_update",
        "CREATE TRIGGER IF NOT EXISTS producto_fts_insert AFTER INSERT ON producto BEGIN " + insert_new + " END",
        "CREATE TRIGGER IF NOT EXISTS producto_fts_delete AFTER DELETE ON producto BEGIN " + delete_old + " END",
        // Only a change of name, code or key touches the index; a sale's stock update, or an
        // import writing the same name again, does not.
        "CREATE TRIGGER IF NOT EXISTS producto_fts_update AFTER UPDATE OF producto_nombre, producto_codigo, "
        "producto_id ON producto WHEN old.producto_nombre IS NOT new.producto_nombre OR old.producto_codigo IS NOT "
        "new.producto_codigo OR old.producto_id IS NOT new.producto_id BEGIN " + delete_old + " " + insert_new + " END",
    };
}

std::vector<std::string> product_search_fill_sql() {
    return {"DELETE FROM producto_fts", "DELETE FROM producto_busqueda",
            "INSERT INTO producto_fts (rowid, nombre, codigo) SELECT producto_id, " + sqlite_fold_sql("producto_nombre") +
                ", " + sqlite_fold_sql("producto_codigo") + " FROM producto",
            "INSERT INTO producto_busqueda (producto_id, nombre, texto) SELECT p.producto_id, p.producto_nombre, " +
                folded_text("p") + " FROM producto p"};
}

namespace {
// The separator of name and code in the folded text, and the padding behind it, so that every
// character starts a run of three and a search of one or two characters finds it as a prefix.
const char* const kMySQLUnitSeparator = "_utf8mb4 X'1F' COLLATE utf8mb4_bin";

std::string mysql_folded_text(const std::string& row) {
    return mysql_fold_sql("CONCAT(" + row + ".producto_nombre, " + kMySQLUnitSeparator + ", COALESCE(" + row +
                          ".producto_codigo, ''))");
}

// Trigger body pieces. `t` holds a folded text; the loop writes or removes its runs of three.
std::string mysql_trigram_loop(const std::string& statement) {
    return "SET t = CONCAT(t, " + std::string(kMySQLUnitSeparator) + ", " + kMySQLUnitSeparator +
           "); SET i = 1; WHILE i <= CHAR_LENGTH(t) - 2 DO " + statement + "; SET i = i + 1; END WHILE;";
}

std::string mysql_index_new_row() {
    return "SET t = " + mysql_folded_text("NEW") +
           "; INSERT INTO producto_busqueda (producto_id, texto) VALUES (NEW.producto_id, t) "
           "ON DUPLICATE KEY UPDATE texto = VALUES(texto); " +
           mysql_trigram_loop("INSERT IGNORE INTO producto_trigrama (trigrama, producto_id) VALUES "
                              "(SUBSTRING(t, i, 3), NEW.producto_id)");
}

std::string mysql_unindex_old_row() {
    return "SET t = (SELECT CONVERT(texto USING utf8mb4) FROM producto_busqueda WHERE producto_id = OLD.producto_id); "
           "IF t IS NOT NULL THEN " +
           mysql_trigram_loop("DELETE FROM producto_trigrama WHERE trigrama = SUBSTRING(t, i, 3) AND producto_id = "
                              "OLD.producto_id") +
           " DELETE FROM producto_busqueda WHERE producto_id = OLD.producto_id; END IF;";
}

const char* const kMySQLTriggerVariables =
    "DECLARE t VARCHAR(460) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin DEFAULT NULL; DECLARE i INT DEFAULT 1; ";
}  // namespace

std::vector<std::string> mysql_product_search_tables_sql() {
    // Bytes, not text: a text collation pads with spaces when it compares, so the separator
    // (below the space) would fall outside the range a prefix looks in. Folded UTF-8 compared
    // byte for byte is what the search wants anyway.
    return {
        "CREATE TABLE IF NOT EXISTS producto_busqueda (producto_id INT NOT NULL PRIMARY KEY, texto VARBINARY(1800) "
        "NOT NULL) ENGINE=InnoDB",
        // No key on the product alone: a product's runs are removed one by one from its stored text.
        "CREATE TABLE IF NOT EXISTS producto_trigrama (trigrama VARBINARY(12) NOT NULL, producto_id INT NOT NULL, "
        "PRIMARY KEY (trigrama, producto_id)) ENGINE=InnoDB",
    };
}

std::vector<NamedStatement> mysql_product_search_triggers() {
    const std::string head = " FOR EACH ROW BEGIN " + std::string(kMySQLTriggerVariables);
    return {
        {PRODUCT_SEARCH_TRIGGERS[0], "CREATE TRIGGER " + std::string(PRODUCT_SEARCH_TRIGGERS[0]) +
                                         " AFTER INSERT ON producto" + head + mysql_index_new_row() + " END"},
        {PRODUCT_SEARCH_TRIGGERS[1], "CREATE TRIGGER " + std::string(PRODUCT_SEARCH_TRIGGERS[1]) +
                                         " AFTER DELETE ON producto" + head + mysql_unindex_old_row() + " END"},
        // A sale's stock update passes the test and leaves the index alone.
        {PRODUCT_SEARCH_TRIGGERS[2],
         "CREATE TRIGGER " + std::string(PRODUCT_SEARCH_TRIGGERS[2]) + " AFTER UPDATE ON producto" + head +
             "IF NOT (CAST(NEW.producto_nombre AS BINARY) <=> CAST(OLD.producto_nombre AS BINARY)) OR NOT "
             "(CAST(NEW.producto_codigo AS BINARY) <=> CAST(OLD.producto_codigo AS BINARY)) OR NEW.producto_id <> "
             "OLD.producto_id THEN " +
             mysql_unindex_old_row() + " " + mysql_index_new_row() + " END IF; END"},
    };
}

std::vector<std::string> mysql_product_search_fill_sql() {
    return {
        "DELETE FROM producto_trigrama",
        "DELETE FROM producto_busqueda",
        "INSERT IGNORE INTO producto_busqueda (producto_id, texto) SELECT p.producto_id, " + mysql_folded_text("p") +
            " FROM producto p",
        // Every position of each text (the longest is 447 characters), as one set-based statement.
        // Written in key order, the table's pages are filled instead of split: 100k products
        // take about 100 MB this way and over 250 MB in product order.
        // The length in bytes is tested first: it is cheap, and it turns away most of the 450
        // positions before the length in characters is counted.
        "INSERT IGNORE INTO producto_trigrama (trigrama, producto_id) SELECT CAST(SUBSTRING(CONCAT(CONVERT(b.texto "
        "USING utf8mb4) COLLATE utf8mb4_bin, " +
            std::string(kMySQLUnitSeparator) + ", " + kMySQLUnitSeparator +
            "), n.i, 3) AS BINARY), b.producto_id FROM producto_busqueda b JOIN (WITH RECURSIVE s (i) AS (SELECT 1 "
            "UNION ALL SELECT i + 1 FROM s WHERE i < 450) SELECT i FROM s) AS n ON n.i <= LENGTH(b.texto) AND n.i <= "
            "CHAR_LENGTH(CONVERT(b.texto USING utf8mb4)) ORDER BY 1, 2",
    };
}

std::string create_table_sql(const TableDef& t, const std::string& engine) {
    bool my = engine == "mysql";
    std::string sql = (my ? "CREATE TABLE IF NOT EXISTS `" : "CREATE TABLE IF NOT EXISTS ") + t.name +
                      (my ? "` (" : " (");
    for (size_t i = 0; i < t.columns.size(); ++i) {
        if (i) sql += ", ";
        sql += t.columns[i].name + " " + (my ? t.columns[i].mysql : t.columns[i].sqlite);
    }
    const std::string& extra = my ? t.mysql_constraints : t.sqlite_constraints;
    if (!extra.empty()) sql += ", " + extra;
    sql += ")";
    if (my) sql += " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci";
    return sql;
}

std::string add_column_sql(const std::string& table, const ColumnDef& c, const std::string& engine) {
    bool my = engine == "mysql";
    std::string decl = my ? c.mysql : c.sqlite;
    // SQLite cannot add a UNIQUE or PRIMARY KEY column; such columns exist from the start.
    return "ALTER TABLE " + table + " ADD COLUMN " + c.name + " " + decl;
}

}  // namespace vendara
