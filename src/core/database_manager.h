#pragma once
#include <chrono>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "database_manager_options.h"
#include "db/backup_archive.h"
#include "db/connection.h"
#include "db/engine_config.h"
#include "db/simple_cache.h"
#include "db/sqlite_source.h"
#include "fiscal/fiscal_settings.h"
#include "input_checks.h"
#include "records/fiscal_document.h"
#include "records/tax.h"
#include "records/purchase.h"
#include "records/stock_movement.h"
#include "guarded_action.h"
#include "records/audit.h"
#include "records/permission.h"
#include "repositories/audit_repository.h"
#include "repositories/bakery_repository.h"
#include "repositories/caja_repository.h"
#include "repositories/client_repository.h"
#include "repositories/config_repository.h"
#include "repositories/liquor_repository.h"
#include "repositories/permission_repository.h"
#include "db/retry.h"
#include "repositories/product_repository.h"
#include "repositories/restaurant_repository.h"
#include "records/report.h"
#include "repositories/sale_repository.h"
#include "repositories/stats_repository.h"
#include "repositories/user_repository.h"
#include "services/inventory_service.h"
#include "services/sale_service.h"
#include "settings/credential_store.h"
#include "util/change_notifier.h"
#include "util/log.h"

namespace vendara {

namespace printing {
struct ReceiptPrinterSettings;
}

// The refusal of an operation reserved to administrators; views show it under "Acceso Denegado".
inline constexpr const char* ACCESS_DENIED_TITLE = "Acceso Denegado";
inline constexpr const char* ACCESS_DENIED_MESSAGE = "Solo administradores pueden acceder.";

// The machine's host name, the terminal's name in the audit trail by default.
std::string this_machine_name();

// The one object through which every view reaches the data: it owns the connection source, the
// shared cache, the stores and the services, forwards to them, and runs the maintenance work.
class DatabaseManager {
public:
    // Throws (DbError / std::exception) when the engine cannot be reached or the section is bad;
    // the shell turns that into "Error Fatal".
    DatabaseManager(const nlohmann::json& engine_section, Logger logger,
                    std::optional<std::filesystem::path> data_dir = std::nullopt, FacadeOptions options = {});
    ~DatabaseManager();
    DatabaseManager(const DatabaseManager&) = delete;
    DatabaseManager& operator=(const DatabaseManager&) = delete;

    std::string engine;
    EngineConfig db_config;
    std::string db_path;
    std::filesystem::path data_dir;
    Logger logger;
    std::shared_ptr<CredentialStore> secrets;

    UniversalConnection get_connection();
    Rows get_raw_data(const std::string& query, const Params& params = {});

    // --- users and session (users store) ---
    // The user logged in on this facade, whom the checked operations act for; set by the login
    // (AuthSystem) and cleared at logout.
    void set_session_user(std::optional<int64_t> usuario_id) { session_user_id_ = usuario_id.value_or(0); }
    std::optional<int64_t> session_user() const {
        const int64_t id = session_user_id_;
        return id > 0 ? std::optional<int64_t>(id) : std::nullopt;
    }
    // Signs in (UserRepository::sign_in: the waiting rule, failures audited): the user becomes
    // this facade's acting user. A failure leaves the acting user as it was.
    std::optional<LoginResult> login(const std::string& u, const std::string& p) { return sign_in(u, p).user; }
    UserRepository::SignIn sign_in(const std::string& u, const std::string& p, bool accept_pin = false);
    // The lock screen's sign-in (the password or the user's own PIN), as sign_in. When someone
    // other than `leaving` (the cashier the terminal was locked for) comes in, the cashier
    // change goes on the audit trail (audit_event::cambio_cajero: who left, who came in, this
    // terminal); should that row not be written, the change is refused and `leaving` stays
    // the acting user.
    UserRepository::SignIn sign_in_at_lock(const std::string& u, const std::string& secret,
                                           std::optional<int64_t> leaving);
    // No one acts on this facade any more (the program itself again); a pending approval goes too.
    void logout();
    // The acting user's own quick-unlock PIN ("Mi Perfil"): 4–6 digits; empty removes it.
    Result set_own_pin(const std::string& pin);
    std::vector<UserRow> get_users(const std::string& search = "", std::optional<int64_t> user_id = std::nullopt) {
        return users->get_users(search, user_id);
    }
    Result add_user(const std::string& u, const std::string& p, const std::string& n, const std::string& a,
                    const std::string& e, const std::string& r) {
        if (auto refusal = user_text_refusal(u, n, a, e)) return Result::failure(*refusal);
        auto g = guard(perm::usuarios_gestionar, "Usuario " + u);
        if (!g) return g.refusal();
        g.after("rol " + r);
        return g.finish(users->add_user(u, p, n, a, e, r));
    }
    Result update_user(int64_t uid, const std::string& u, const std::string& p, const std::string& n,
                       const std::string& a, const std::string& e, const std::string& r) {
        if (auto refusal = user_text_refusal(u, n, a, e)) return Result::failure(*refusal);
        // Everyone keeps their own account ("Mi Perfil"); only its role takes managing users.
        const std::optional<int64_t> self = session_user();
        const std::vector<UserRow> own = self && *self == uid ? users->get_users("", uid) : std::vector<UserRow>{};
        const bool own_account = !own.empty() && own.front().rol_nombre == r;
        auto g = own_account ? GuardedAction(audit.get(), own_account_decision(uid))
                             : guard(perm::usuarios_gestionar, "Usuario " + std::to_string(uid));
        if (!g) return g.refusal();
        g.before(user_audit_text(uid)).after(u + ", rol " + r + (p.empty() ? "" : ", contraseña cambiada"));
        return g.finish(users->update_user(uid, u, p, n, a, e, r));
    }
    Result delete_user(int64_t uid) {
        auto g = guard(perm::usuarios_gestionar, "Usuario " + std::to_string(uid));
        if (!g) return g.refusal();
        g.before(user_audit_text(uid));
        return g.finish(users->delete_user(uid));
    }

    // --- business configuration (configuration store) ---
    Row get_config() { return config->get_config(); }
    Result update_config(const std::string& k, const Value& v);
    // Whether "Cierre a ciegas" is on: the closing count is typed without the expected cash in view.
    bool cierre_a_ciegas() {
        Row c = get_config();
        return c.has("cierre_a_ciegas") && !c["cierre_a_ciegas"].is_null() && c["cierre_a_ciegas"].as_int() != 0;
    }
    // Minutes without use after which the terminal locks itself (0: never).
    static constexpr int MAX_LOCK_MINUTES = 240;
    int bloqueo_minutos() {
        Row c = get_config();
        const Value* v = c.find("bloqueo_minutos");
        return v && !v->is_null() ? static_cast<int>(v->as_int()) : 0;
    }
    double get_tasa_dolar() { return config->get_tasa_dolar(); }
    TasaInfo get_tasa_info() { return config->get_tasa_info(); }
    Result update_tasa_dolar(double t, const std::string& fuente = TASA_FUENTE_MANUAL,
                             const std::string& fecha_fuente = "") {
        auto g = guard(perm::tasa_cambiar, "Tasa del dólar");
        if (!g) return g.refusal();
        g.before(rate_audit_text()).after(pynum_text(t) + " (" + fuente + ")");
        return g.finish(config->update_tasa_dolar(t, fuente, fecha_fuente));
    }
    // The rate the rate service brings from an official source, stored for the program itself
    // whoever is logged in (a typed rate goes through update_tasa_dolar); recorded in the audit
    // trail. A "manual" source is refused here.
    Result update_tasa_sincronizada(double t, const std::string& fuente, const std::string& fecha_fuente);
    std::vector<MetodoPago> get_metodos_pago(bool solo_activos = false) { return config->get_metodos_pago(solo_activos); }
    Result add_metodo_pago(const std::string& n, int r);
    Result update_metodo_pago(int64_t id, const std::string& n, int r, const std::string& e);
    Result delete_metodo_pago(int64_t id);
    // "USD" or "VES": the currency the method is paid in.
    Result set_metodo_pago_moneda(int64_t id, const std::string& moneda);
    Result reset_system_config() {
        auto g = guard(perm::config_cambiar, "Configuración: setup_completado");
        if (!g) return g.refusal();
        g.after("0");
        return g.finish(config->update_config("setup_completado", 0));
    }

    // --- IVA (database_manager_tax.cpp) ---
    // The rates in force today, every configured rate, the price mode and the default category.
    TaxSettings get_tax_settings();
    // A rate (clave iva_general, iva_reducida or iva_adicional) from the day it takes effect.
    Result set_tax_rate(const std::string& clave, double alicuota, const std::string& vigente_desde);
    // Whether shelf prices hold the IVA, and the category new products take.
    Result set_tax_options(bool precios_incluyen_iva, char categoria_defecto);
    // A product's IVA category (E, G, R, A); exento_iva follows it.
    Result set_product_tax_category(int64_t producto_id, char categoria);
    // What a cart charges, as the store will record it: with the IVA on top where prices do not
    // hold it. Throws DbError.
    double sale_total_due(const std::vector<SaleLine>& items);
    // The "Libro de Ventas" of a month. Throws DbError.
    // This and the next: a seller without reportes.ver_todos reads their own sales' figures.
    SalesBook get_sales_book(int anio, int mes, bool resumen_diario = false);
    // Per day, then the period's total last; voids net on the day of the void. Throws DbError.
    std::vector<DailyTaxTotals> get_tax_totals_by_day(const std::string& desde, const std::string& hasta);
    // A cash session's IVA figures: its sales, less the voids booked to it. Throws DbError.
    DailyTaxTotals get_session_tax_totals(int64_t sesion_id);

    // --- products, categories and stock (products store, inventory service) ---
    // FORWARDING-PRODUCTS
    std::optional<Product> get_product_by_code(const std::string& code) { return products->get_product_by_code(code); }
    std::vector<Product> get_products(const std::string& search = "", std::optional<int64_t> category_id = std::nullopt,
                      std::optional<int64_t> limit = std::nullopt) {
        return products->get_products(search, category_id, limit);
    }
    std::vector<Product> get_sellable_page(const std::string& search, std::optional<int64_t> category_id,
                                           const std::optional<std::pair<std::string, int64_t>>& after,
                                           int64_t limit) {
        return products->get_sellable_page(search, category_id, after, limit);
    }
    // The inventory's pages: every product, stock or not, by name, behind `after`, in any of
    // `category_ids` (none: all).
    std::vector<Product> get_products_page(const std::string& search, const std::vector<int64_t>& category_ids,
                                           const std::optional<std::pair<std::string, int64_t>>& after,
                                           int64_t limit) {
        return products->get_products_page(search, category_ids, after, limit);
    }
    Result add_product(const std::string& code, const std::string& name, double pi, double po, double s,
                       const std::string& u, std::optional<int64_t> cid = 1, double margin = 0);
    Result update_product(int64_t id, const std::string& code, const std::string& name, double pi, double po,
                          double s, const std::string& u, std::optional<int64_t> cid = 1, double margin = 0);
    Result delete_product(int64_t id);
    ImportOutcome import_products(const std::vector<CatalogueRow>& rows,
                                  const std::function<void(size_t, size_t)>& progress = {});
    Result update_product_stock_only(int64_t pid, double s);
    Result update_selling_price(int64_t pid, double price);
    std::vector<Category> get_categories(const std::string& search = "") { return products->get_categories(search); }
    Result add_category(const std::string& n, const std::string& u);
    Result update_category(int64_t cid, const std::string& n, const std::string& u);
    Result delete_category(int64_t cid);
    InventoryKpis get_inventory_kpis() { return inventory_service->get_inventory_kpis(); }
    Result adjust_stock(int64_t pid, double q, const std::string& r = "Ajuste manual");
    // The stock of each product that exists; a missing product has no entry. Throws DbError.
    std::map<int64_t, double> get_stocks(const std::vector<int64_t>& ids) { return products->get_stocks(ids); }
    // 0.0 when there is no such product. Throws DbError.
    double get_stock(int64_t pid) { return products->get_stock(pid); }
    // Whether the product's stock covers `required_qty`; false when the read fails.
    bool validate_stock_availability(int64_t pid, double required_qty) {
        return inventory_service->validate_stock_availability(pid, required_qty);
    }

    // --- stock ledger, adjustments, counts, suppliers and purchases (database_manager_stock.cpp) ---
    // A product's movements, oldest first. Throws DbError.
    std::vector<StockMovement> get_kardex(const KardexQuery& q);
    // Signed changes with one reason of adjustment_reasons() and a note, all or none.
    Result ajustar_stock(const std::vector<StockAdjustmentLine>& lineas, const std::string& motivo,
                         const std::string& nota = "");
    // The differences a count would apply now (counted quantities in `cantidad`). Throws DbError.
    std::vector<CountDifference> preview_toma_inventario(const std::vector<StockAdjustmentLine>& contado);
    Result aplicar_toma_inventario(const std::vector<StockAdjustmentLine>& contado);
    // Products whose movements do not add up to their stock. Throws DbError.
    std::vector<LedgerMismatch> get_ledger_mismatches();
    // Products at or below their minimum stock (the configured default where a product has
    // none), by name. Throws DbError.
    std::vector<Product> get_low_stock_list();
    // The minimum a product's stock should not fall to; 0: the configured default applies.
    Result set_stock_minimo(int64_t producto_id, double minimo);
    double get_stock_minimo(int64_t producto_id);
    // The product with that key; none when it does not exist. Throws DbError.
    std::optional<Product> get_product_by_id(int64_t producto_id);
    std::vector<Supplier> get_proveedores(const std::string& search = "", bool todos = false);
    ResultOf<int64_t> guardar_proveedor(const Supplier& proveedor);
    ResultOf<int64_t> registrar_compra(const PurchaseData& compra);
    Result anular_compra(int64_t compra_id, const std::string& motivo);
    std::vector<PurchaseSummary> get_compras(const std::optional<std::string>& desde = std::nullopt,
                                             const std::optional<std::string>& hasta = std::nullopt,
                                             std::optional<int64_t> proveedor_id = std::nullopt);
    std::optional<PurchaseDetail> get_compra(int64_t compra_id);

    // --- sales (sale service, sales store) ---
    // FORWARDING-SALES
    ResultOf<SaleReceipt> process_sale(const SaleData& sale_data);
    ResultOf<std::string> registrar_venta(const SaleData& sale, std::optional<std::string> sale_code = std::nullopt);
    Rows get_sales(std::optional<std::string> date_from = std::nullopt, std::optional<std::string> date_to = std::nullopt,
                   std::optional<int64_t> limit = std::nullopt) {
        return sales->get_sales(std::move(date_from), std::move(date_to), limit, own_sales_only());
    }
    // get_sales with "metodo": the tender methods joined, for reports and exports. A seller who
    // may not see the other cashiers' sales (reportes.ver_todos) gets their own. Throws DbError.
    Rows get_sales_with_methods(std::optional<std::string> date_from = std::nullopt,
                                std::optional<std::string> date_to = std::nullopt,
                                std::optional<int64_t> limit = std::nullopt) {
        return sales->get_sales_with_methods(std::move(date_from), std::move(date_to), limit, own_sales_only());
    }
    std::optional<Row> get_sale_by_code(const std::string& code) { return sales->get_sale_by_code(code); }
    Rows get_sale_items(int64_t vid) { return sales->get_sale_items(vid); }
    // Voids a sale, keeping it (SaleRepository::anular_venta), for the user logged in on the
    // facade when that user's role, read from the database at each call, may void (today:
    // administrators); anyone else, or no one logged in, is refused with ACCESS_DENIED_MESSAGE
    // before anything is touched. The reason is required (trimmed, at most 255 characters).
    // On success the message is the sales store's account of what went back.
    Result anular_venta(int64_t venta_id, const std::string& motivo);
    Rows get_sales_window(int64_t offset, int64_t limit, int64_t total) {
        return sales->get_sales_window(offset, limit, total);
    }
    int64_t count_sales() { return sales->count_sales(); }
    SalesSummary get_sales_summary(std::optional<std::string> date_from = std::nullopt,
                                   std::optional<std::string> date_to = std::nullopt) {
        return sales->get_sales_summary(std::move(date_from), std::move(date_to), own_sales_only());
    }
    // --- sales history and reports (database_manager_reports.cpp); all throw DbError ---
    // The newest sale id: the key a history list is opened under.
    int64_t newest_sale_id();
    // A page of the history under a filter, newest first, from a key (HistoryCursor), with
    // "metodo" as get_sales_window has it.
    Rows get_sales_history(const HistoryFilter& filter, const HistoryCursor& cursor, int64_t limit);
    int64_t count_sales_history(const HistoryFilter& filter, int64_t upto_id);
    // The list counted by blocks of ids (see HistoryBlocks), and the key of any row from them.
    HistoryBlocks get_sales_history_blocks(const HistoryFilter& filter, int64_t upto_id, bool oldest_first = false);
    std::optional<int64_t> get_sales_history_key_at(const HistoryFilter& filter, const HistoryBlocks& blocks, int64_t row);
    HistoryTotals get_sales_history_totals(const HistoryFilter& filter, int64_t upto_id);
    // Sales of venta_fecha from..to grouped; one cashier's only when usuario_id is given.
    SalesReport get_sales_report(ReportGrouping grouping, const std::string& date_from, const std::string& date_to,
                                 std::optional<int64_t> usuario_id = std::nullopt);
    DayClosing get_day_closing(const std::string& fecha, std::optional<int64_t> usuario_id = std::nullopt);
    // Open receivables aged on `today` (the clock's date when empty).
    ReceivablesAgeing get_receivables_ageing(const std::string& today = {});
    std::optional<ClientStatement> get_client_statement(int64_t cliente_id, const std::string& date_from,
                                                        const std::string& date_to);
    // The tenders stored with a sale, as its ticket prints them. Throws DbError.
    std::vector<TicketTender> get_sale_tenders(const std::string& venta_codigo) {
        return sales->get_sale_tenders(venta_codigo);
    }
    // The stored sale whole (lines, tenders, client, cashier). Throws DbError.
    std::optional<SaleReceipt> get_sale_receipt(const std::string& code) { return sales->get_sale_receipt(code); }
    // The ticket of a stored sale with the business data: the checkout's ticket, a reprint and
    // the sale's detail all read this. None for an unknown code. Throws DbError.
    std::optional<TicketData> get_sale_document(const std::string& code);
    // The same document of a sale already read whole (the receipt process_sale hands back).
    TicketData get_sale_document(const SaleReceipt& sale);
    // The tender methods of each code, joined ("Efectivo Divisa + Pago Móvil"). Throws DbError.
    std::map<std::string, std::string> get_tender_methods(const std::vector<std::string>& codes) {
        return sales->get_tender_methods(codes);
    }

    // --- clients and receivables (clients store) ---
    // FORWARDING-CLIENTS
    std::vector<ClientListRow> get_clients(const std::string& search = "") { return clients->get_clients(search); }
    // None when there is no such client (or the read failed, which is logged).
    std::optional<Client> get_client(int64_t cid) { return clients->get_client(cid); }
    Result add_client(const std::string& n, const std::string& d, const std::string& t, double limite = 0,
                      int64_t dias = 30, const std::string& estado = "Activo") {
        if (auto refusal = client_refusal(n, d, t, limite, dias, estado)) return Result::failure(*refusal);
        // A client without credit is any cashier's to add; a credit limit is not.
        if (limite > 0) {
            auto g = guard(perm::clientes_credito, "Cliente " + n);
            if (!g) return g.refusal();
            g.after("límite " + pynum_text(limite) + ", " + std::to_string(dias) + " días");
            return g.finish(clients->add_client(n, d, t, limite, dias, estado));
        }
        return clients->add_client(n, d, t, limite, dias, estado);
    }
    Result update_client(int64_t cid, const std::string& n, const std::string& d, const std::string& t, double limite,
                         int64_t dias, const std::string& estado) {
        if (auto refusal = client_refusal(n, d, t, limite, dias, estado)) return Result::failure(*refusal);
        auto g = guard(perm::clientes_credito, "Cliente " + std::to_string(cid));
        if (!g) return g.refusal();
        g.before(client_audit_text(cid)).after("límite " + pynum_text(limite) + ", " + std::to_string(dias) + " días, " + estado);
        return g.finish(clients->update_client(cid, n, d, t, limite, dias, estado));
    }
    Result delete_client(int64_t cid);
    // The accounts that fall due today (today's only; the overdue total is get_overdue_total).
    Rows get_vencimientos_hoy() { return clients->get_vencimientos_del_dia(today_ymd()); }
    // The same for another day ("YYYY-MM-DD"): what is due on or before it.
    Rows get_vencimientos_hasta(const std::string& fecha) { return clients->get_vencimientos_hoy(fecha); }
    // The walk-in client ("Publico"), created when the store has none; sales without a client go to it.
    void ensure_public_client() { sale_service->ensure_public_client(); }
    Rows get_client_debts() { return clients->get_client_debts(); }
    double get_overdue_total() { return clients->get_overdue_total(today_ymd()); }
    Rows get_open_receivables(int64_t cid) { return clients->get_open_receivables(cid); }
    Rows get_client_payments(int64_t cid) { return clients->get_client_payments(cid); }
    std::vector<int64_t> get_clients_due_today() { return clients->get_clients_due_on(today_ymd()); }
    Result verify_credit_limit(int64_t cid, double amount) { return clients->verificar_cupo_credito(cid, amount); }
    Result registrar_abono(int64_t cuenta_id, double monto, std::optional<int64_t> usuario_id,
                           const std::string& metodo_pago, std::optional<int64_t> sesion_caja_id = std::nullopt,
                           std::optional<int64_t> metodo_pago_id = std::nullopt);
    // A payment on account in the method's own currency (bolívares for a "VES" method, at the
    // day's rate), with its reference where the method asks for one.
    Result registrar_abono_moneda(int64_t cuenta_id, double monto, std::optional<int64_t> usuario_id,
                                  int64_t metodo_pago_id, std::optional<int64_t> sesion_caja_id,
                                  const std::optional<std::string>& referencia = std::nullopt);

    // --- cash sessions (cash store) ---
    // FORWARDING-CAJA
    std::optional<CajaSesionRow> get_caja_abierta(int64_t uid) { return caja->get_caja_abierta(uid); }
    Result abrir_caja(int64_t usuario_id, double monto_inicial);
    Result abrir_caja_monedas(int64_t usuario_id, double monto_usd, double monto_bs, double tasa);
    // The stored closure travels in `value` (see CajaRepository).
    ResultOf<CashClosure> cerrar_caja(int64_t sesion_id, double monto_real);
    ResultOf<CashClosure> cerrar_caja_monedas(int64_t sesion_id, double contado_usd, double contado_bs, double tasa);
    // The closure a per-currency count would give now, worked out as cerrar_caja_monedas does;
    // nothing is written. None when there is no such session. Throws DbError.
    std::optional<CashClosure> preview_cierre_caja(int64_t sesion_id, double contado_usd, double contado_bs,
                                                   double tasa) {
        return caja->preview_cierre(sesion_id, contado_usd, contado_bs, tasa, true);
    }
    // The stored closure of a closed session; none while it is open. Throws DbError.
    std::optional<CashClosure> get_cierre_caja(int64_t sesion_id) { return caja->get_cierre(sesion_id); }
    double get_caja_total(int64_t sid) { return caja->get_caja_total(sid); }
    // The register's cash in dollars: floats, cash tenders and payments in, withdrawals out.
    // Throws DbError.
    double get_efectivo_caja() { return caja->get_efectivo_caja(); }
    std::optional<SessionSummary> get_resumen_sesion(int64_t sid) { return caja->get_resumen_sesion(sid); }
    // Opens the cash drawer through the till's receipt printer ("Abrir gaveta"), outside a sale.
    // Blocks while the printer is reached (a few seconds at most): call it off the GUI thread.
    Result abrir_gaveta(const printing::ReceiptPrinterSettings& printer);

    // --- statistics (statistics store) ---
    // FORWARDING-STATS
    // A seller who may not see the other cashiers' figures (reportes.ver_todos) gets their own.
    Row get_daily_stats() { return stats->get_daily_stats(get_tasa_dolar(), own_sales_only()); }
    // The same figures with the bolívar total at `tasa`.
    Row get_daily_stats_at(double tasa) { return stats->get_daily_stats(tasa, own_sales_only()); }
    Rows get_sales_last_7_days() { return stats->get_sales_last_7_days(own_sales_only()); }
    Rows get_payment_methods_dist() { return stats->get_payment_methods_dist(own_sales_only()); }

    // --- restaurant (restaurant store) ---
    // FORWARDING-RESTAURANT
    std::vector<Mesa> get_mesas(const std::string& search = "") { return restaurant->get_mesas(search); }
    Result add_mesa(const std::string& numero, const std::string& ubicacion,
                    const std::optional<std::string>& reserva_nombre = std::nullopt) {
        return restaurant->add_mesa(numero, ubicacion, reserva_nombre);
    }
    Result update_mesa(int64_t mid, const std::string& numero, const std::string& ubicacion, const std::string& estado,
                       const std::optional<std::string>& reserva_nombre = std::nullopt) {
        return restaurant->update_mesa(mid, numero, ubicacion, estado, reserva_nombre);
    }
    Result delete_mesa(int64_t mid) { return restaurant->delete_mesa(mid); }
    std::optional<Orden> get_mesa_orden_activa(int64_t mid) { return restaurant->get_mesa_orden_activa(mid); }
    OrdenResult crear_orden_mesa(int64_t mid, int64_t uid, int64_t cid = 1) {
        return restaurant->crear_orden_mesa(mid, uid, cid);
    }
    Result save_orden_detalle(int64_t oid, const std::vector<OrdenItem>& items) {
        return restaurant->save_orden_detalle(oid, items);
    }
    std::vector<OrdenLinea> get_orden_detalle(int64_t oid) { return restaurant->get_orden_detalle(oid); }
    std::vector<OrdenResumen> get_ordenes_por_estado(const std::vector<std::string>& estados) {
        return restaurant->get_ordenes_por_estado(estados);
    }
    std::vector<OrdenLinea> get_lineas_por_estado(const std::vector<std::string>& estados) {
        return restaurant->get_lineas_por_estado(estados);
    }
    // The kitchen gets only what it was not sent yet (see RestaurantRepository::enviar_a_cocina).
    ComandaEnvio enviar_a_cocina(int64_t oid) { return restaurant->enviar_a_cocina(oid); }
    OrdenResult dividir_orden(int64_t oid, const std::vector<int64_t>& aparte) {
        return restaurant->dividir_orden(oid, aparte);
    }
    Result actualizar_estado_orden(int64_t oid, const std::string& state) {
        return restaurant->actualizar_estado_orden(oid, state);
    }
    Result liberar_mesa(int64_t mid) { return restaurant->liberar_mesa(mid); }
    Result liberar_mesa_cobrada(int64_t oid) { return restaurant->liberar_mesa_cobrada(oid); }
    Result update_mesa_reserva(int64_t mid, const std::optional<std::string>& name) {
        return restaurant->update_mesa_reserva(mid, name);
    }

    // --- bakery (recipe store) ---
    // FORWARDING-BAKERY
    Result save_receta(int64_t pid, const std::string& nombre, const std::vector<RecetaLinea>& lineas);
    std::vector<InsumoLinea> get_receta(int64_t pid) { return bakery->get_receta(pid); }
    std::vector<InsumoLinea> get_insumos_eliminados(int64_t pid) { return bakery->get_insumos_eliminados(pid); }
    std::optional<RecetaProducto> get_producto_final(int64_t pid) { return bakery->get_producto_final(pid); }
    std::vector<RecetaResumen> get_all_recetas() { return bakery->get_all_recetas(); }
    Result producir_producto(int64_t pid, double cantidad) {
        return bakery->producir_producto(pid, cantidad, session_user());
    }
    Result delete_receta(int64_t rid) {
        auto g = guard(perm::productos_editar, "Receta " + std::to_string(rid));
        if (!g) return g.refusal();
        return g.finish(bakery->delete_receta(rid));
    }

    // --- liquor store (deposits store) ---
    // FORWARDING-LIQUOR
    Result add_liquor_deposit(int64_t cid, int64_t pid, double cantidad,
                              const std::optional<std::string>& venta_codigo = std::nullopt,
                              const std::string& notas = "") {
        return liquor->add_liquor_deposit(cid, pid, cantidad, venta_codigo, notas);
    }
    std::vector<LiquorDeposit> get_liquor_deposits(const std::string& search = "", bool show_completed = false) {
        return liquor->get_liquor_deposits(search, show_completed);
    }
    Result dispatch_liquor(int64_t did, double cantidad) {
        return liquor->dispatch_liquor(did, cantidad);
    }
    std::vector<LiquorPendingItem> get_client_pending_items(int64_t cid, int64_t limit = 200) {
        return liquor->get_client_pending_items(cid, limit);
    }
    std::vector<LiquorDispatch> get_liquor_dispatches(std::optional<int64_t> did = std::nullopt, int64_t limit = 500) {
        return liquor->get_liquor_dispatches(did, limit);
    }

    // --- maintenance ---
    // A copy of the database into the folder (the data folder's "Backups" when none), skipped
    // when the database has not changed since the last backup there; then the program's own
    // backups beyond the plan's `keep` and the monthly ones are removed. A skipped backup is a
    // success whose message names the backup still standing.
    Result backup_database(const std::optional<std::filesystem::path>& destination_folder = std::nullopt);
    // Compressed (gzip); `progress` hears each step on the calling thread.
    Result backup_database(const BackupPlan& plan, const BackupProgressFn& progress = {});
    // "Respaldar ahora" (an administrator, datos.mantenimiento): a backup at once whatever the
    // schedule, still skipped when nothing changed since the last one, and pruned alike.
    Result backup_now(const BackupPlan& plan, const BackupProgressFn& progress = {});
    // "Restaurar" (an administrator, datos.mantenimiento): `file`, one of the program's backups
    // (compressed or not), replaces the store once it is checked (integrity, this program's
    // tables, a schema version this program knows); the store as it stood is first kept in the
    // plan's folder as "antes_de_restaurar_<time>" + extension. The program must restart after
    // a success. Takes time in proportion to the data: run it off the GUI thread.
    Result restore_backup(const std::filesystem::path& file, const BackupPlan& plan,
                          const BackupProgressFn& progress = {});
    // Whether backup_database(plan) would write a new file now.
    bool backup_due(const BackupPlan& plan);
    std::filesystem::path backup_folder(const BackupPlan& plan) const;
    // Whether the plan's schedule holds a backup off: the last one (`last_file`) is younger than it.
    bool backup_is_recent(const BackupPlan& plan, const std::string& last_file) const;
    // Copies the local SQLite file onto the server (tables created where missing, rows whose key
    // the server already has skipped), reporting each table's progress and final counts.
    Result migrate_to_remote(const MySQLTarget& target);
    MigrationReport migrate_to_remote(const MySQLTarget& target, const MigrationProgress& progress);
    Result test_mysql_connection();
    // The same test against the given server (what the form shows, password included).
    Result test_mysql_connection(const MySQLTarget& target);
    // "Exportar datos": one CSV per table a business may take away, each a fixed statement
    // (datos.mantenimiento); the users' file has no password or PIN hash.
    Result export_products_csv(const std::filesystem::path& file_path);
    Result export_sales_csv(const std::filesystem::path& file_path);
    Result export_clients_csv(const std::filesystem::path& file_path);
    Result export_users_csv(const std::filesystem::path& file_path);
    Result export_categories_csv(const std::filesystem::path& file_path);
    // The inventory's "Exportar": the catalogue in the layout the import reads, costs included
    // (catalogo.importar_exportar); the count of products travels in `value`.
    ResultOf<int64_t> export_catalogue_csv(const std::filesystem::path& file_path);
    Result factory_reset();
    // Compacts the database when an administrator asks: SQLite VACUUM, MySQL OPTIMIZE TABLE.
    // Takes time in proportion to the data: run it off the GUI thread.
    Result vacuum_database() {
        auto g = guard(perm::datos_mantenimiento, "Compactar la base de datos");
        if (!g) return g.refusal();
        return g.finish(stats->vacuum_database());
    }
    // The closing maintenance itself (PRAGMA optimize, VACUUM past 20% free pages), whenever asked;
    // false (logged) when it fails.
    bool optimize_database() { return stats->optimize_database(); }
    // Tells its listeners what each committed write changed (sales, voids, payments on account,
    // sessions, configuration).
    ChangeNotifier& changes() { return changes_; }
    // Forgets every cached read (configuration row, rate), so the next read goes to the database.
    void clear_cache() { cache->clear(); }
    // The source every store takes its connections from.
    std::shared_ptr<ConnectionSource> connection_source() const { return pool; }
    // "host:port" of the MariaDB server this terminal works on now (it moves when one stops
    // answering); empty on SQLite.
    std::string current_server() const;
    // For the benchmarks, which record the statements of one operation: the business-data stores
    // (products, clients, sales, cash, statistics, bakery, restaurant, liquor; not users and
    // configuration) move onto `source`, typically a recording wrapper of connection_source(), and
    // the source they used is handed back; the same call with that one moves them back. The
    // stores built for the other source are kept, so moving back and forth reads nothing and
    // each store's own once-only lookups stay done.
    std::shared_ptr<ConnectionSource> move_stores_to(std::shared_ptr<ConnectionSource> source);
    // The closing maintenance (PRAGMA optimize, VACUUM when free pages pass 20%), once; also
    // run by the destructor.
    void close_maintenance();
    // The closing maintenance right after the shutdown backup. It rewrites statistics, not data:
    // when the backup folder's record matches the store as it was just before, the record follows
    // the file through the maintenance, so the next exit with nothing changed copies nothing.
    void close_maintenance_after_backup(const BackupPlan& plan);

    // --- fiscal machine (fiscal outbox; database_manager_fiscal.cpp) ---
    // The terminal's machine, from settings.json's "fiscal" section; protocol none: no machine,
    // sales are stored as today and their tickets say "Documento no fiscal".
    void set_fiscal_settings(const fiscal::FiscalSettings& s);
    fiscal::FiscalSettings fiscal_settings() const;
    bool fiscal_enabled() const { return fiscal_settings().enabled(); }
    // Puts a stored sale's document in the outbox (once per sale and kind).
    ResultOf<int64_t> enqueue_fiscal_document(const std::string& venta_codigo, fiscal::DocumentKind kind);
    // The outbox: one sale's documents, or the newest `limit` of all. Throws DbError.
    std::vector<FiscalDocumentRecord> get_fiscal_documents(const std::string& venta_codigo = "", int64_t limit = 200);
    std::vector<FiscalDocumentRecord> get_waiting_fiscal_documents();
    // Issues the outbox's documents on `driver` (tests, the technicians' tool), or on the
    // configured machine. The outcome's message is the Spanish reason of a failure.
    FiscalIssueReport issue_pending_fiscal_documents(fiscal::FiscalDriver& driver);
    FiscalIssueReport issue_pending_fiscal_documents();
    // X and Z on the configured machine (or `driver`); the Z's counter is kept with the session
    // when one is named, and travels in `value`.
    Result fiscal_report_x();
    Result fiscal_report_x(fiscal::FiscalDriver& driver);
    ResultOf<int64_t> fiscal_report_z(std::optional<int64_t> sesion_id);
    ResultOf<int64_t> fiscal_report_z(fiscal::FiscalDriver& driver, std::optional<int64_t> sesion_id);
    // The machine's own information (serial, RIF, last numbers, Z counter).
    ResultOf<fiscal::FiscalInfo> fiscal_status();
    // The Z counter stored with a closed session, none when no Z was printed. Throws DbError.
    std::optional<int64_t> get_session_fiscal_z(int64_t sesion_id);
    // The line a sale's ticket carries about its fiscal document.
    std::string fiscal_ticket_note(const std::string& venta_codigo);
    // --- who may do what: permissions per role, supervisor approval, audit trail ---
    // The one-line check every operation that only some may do starts with (see GuardedAction):
    //     auto g = guard(perm::stock_ajustar, "Producto 12");
    //     if (!g) return g.refusal();            // refused: audited, nothing written
    //     g.before("10").after("15").reason(motivo);
    //     return g.finish(store->do_it(...));    // the audit row rides the store's commit
    // The acting user's role is read from the store at the call; with no one logged in the
    // program itself acts and may do everything. A user refused whose terminal holds a
    // supervisor's approval for `permiso` (approve_once) is let through once, and the row names
    // both. guard() writes a row for the action done; guard_unaudited() only for a refusal or an
    // approval (sales, sessions, payments: too many and already in their own tables).
    GuardedAction guard(const char* permiso, std::string objeto = "");
    GuardedAction guard_unaudited(const char* permiso, std::string objeto = "");
    // Whether the acting user may (for views: what to offer). Reads the store; writes nothing.
    bool may(const std::string& permiso);
    // The acting user's key when they may see only their own sales (without reportes.ver_todos):
    // the dashboard, the history and the reports then read that cashier's sales alone, whatever
    // the view asked for. None for the program itself and for whoever sees every cashier's.
    std::optional<int64_t> own_sales_only();
    // The acting user's permissions at once (a menu built from them); every key with no one
    // logged in. Throws DbError.
    std::vector<std::string> my_permissions();
    // A supervisor's approval on the spot: `usuario` signs with their password or PIN (the
    // waiting rule and the audit of failures apply) and must have `permiso` (an administrator,
    // for audit_event::referencia_repetida). The next guarded call for `permiso` on this facade
    // then runs once under it. A failed approval is audited.
    Result approve_once(const std::string& usuario, const std::string& clave, const std::string& permiso);
    // Forgets an approval not used (the cashier cancelled).
    void drop_approval();
    // Whether an approval for `permiso` waits to be used, and by whom it was given.
    bool approval_pending(const std::string& permiso) const;
    std::optional<int64_t> pending_approver(const std::string& permiso) const;
    // The opening of the cash drawer without a sale, for the acting user (or under an approval):
    // checked and audited; `open` is what opens it (the printer's kick) and runs only when allowed.
    Result abrir_gaveta(const std::string& motivo, const std::function<Result()>& open);
    // The "Permisos" tab: every role's switches; changing one takes usuarios.gestionar and is
    // audited. An administrator's role always keeps usuarios.gestionar.
    std::vector<RolePermission> get_role_permissions() { return permissions->get_role_permissions(); }
    Result set_role_permission(int64_t rol_id, const std::string& permiso, bool permitido);
    // The "Auditoría" view (auditoria.ver): rows newest first, the actions recorded, and the same
    // rows as a CSV or XLSX file.
    ResultOf<std::vector<AuditEntry>> get_audit(const AuditFilter& filter);
    std::vector<std::string> get_audit_actions();
    Result export_audit_csv(const AuditFilter& filter, const std::filesystem::path& file);
    Result export_audit_xlsx(const AuditFilter& filter, const std::filesystem::path& file);
    // This terminal's name in the trail.
    const std::string& terminal() const { return terminal_; }

    // --- parked sales of the terminal ---
    bool save_temp_cart(int64_t uid, const std::string& tid, const std::string& data);
    std::vector<std::pair<std::string, std::string>> get_temp_carts(int64_t uid);
    bool delete_temp_cart(int64_t uid, const std::string& tid);
    bool clear_temp_carts(int64_t uid);

private:
    // The services are the facade's own rules over several stores: they reach the stores directly.
    friend class SaleService;
    friend class InventoryService;

    std::shared_ptr<SimpleCache> cache;
    std::shared_ptr<ConnectionSource> pool;

    std::unique_ptr<UserRepository> users;
    std::unique_ptr<ProductRepository> products;
    std::unique_ptr<ClientRepository> clients;
    std::unique_ptr<SaleRepository> sales;
    std::unique_ptr<CajaRepository> caja;
    std::unique_ptr<ConfigRepository> config;
    std::unique_ptr<LiquorRepository> liquor;
    std::unique_ptr<RestaurantRepository> restaurant;
    std::unique_ptr<BakeryRepository> bakery;
    std::unique_ptr<StatsRepository> stats;
    std::unique_ptr<SaleService> sale_service;
    std::unique_ptr<InventoryService> inventory_service;

    // The business-data stores over the source they are not using now (move_stores_to).
    struct SpareStores;
    std::unique_ptr<SpareStores> spare_stores_;
    std::shared_ptr<ConnectionSource> stores_source_;  // none: the stores use `pool`

    std::atomic<int64_t> session_user_id_{0};  // 0: no one logged in
    // The ledger's and the purchases' stores, made on first use over `pool`.
    struct StockStores;
    std::shared_ptr<StockStores> stock_stores_;
    std::once_flag stock_stores_once_;
    StockStores& stock_stores();
    std::unique_ptr<PermissionRepository> permissions;
    std::unique_ptr<AuditRepository> audit;
    std::string terminal_;
    struct Approval {
        int64_t usuario_id = 0;
        std::string nombre;
        std::string permiso;
    };
    mutable std::mutex approval_mutex_;
    std::optional<Approval> approval_;
    std::optional<Approval> take_approval(const std::string& permiso);
    Result factory_reset_unchecked();
    // Writes what the statement reads as CSV (quoted fields, CRLF lines), or nothing at all.
    Result write_query_csv(const char* query, const std::filesystem::path& file_path);
    GuardDecision decide(const char* permiso, std::string objeto, bool audit_done);
    // The acting user changing their own account, role aside: allowed, and on the trail.
    GuardDecision own_account_decision(int64_t uid);
    // The audited acceptance of a repeated bank reference: a sale that names an approver keeps it
    // only when that administrator approved it on this terminal (approve_once); the program
    // itself passes it on as it is. None when the sale names no approver.
    std::unique_ptr<GuardedAction> repeated_reference_approval(SaleData& sale);
    Result update_product_checked(int64_t id, const std::string& code, const std::string& name, double pi, double po,
                                  double s, const std::string& u, std::optional<int64_t> cid, double margin);
    // What the audit rows say a thing was before a change (empty when it cannot be read).
    static std::string pynum_text(double v);
    std::string user_audit_text(int64_t uid);
    std::string config_audit_text(const std::string& key);
    std::string rate_audit_text();
    std::string method_audit_text(int64_t id);
    std::string product_audit_text(int64_t pid);
    std::string stock_audit_text(int64_t pid);
    std::string price_audit_text(int64_t pid);
    std::string client_audit_text(int64_t cid);
    void ensure_sqlite_db();
    std::string backup_source_id() const;
    // A compressed copy of the store as dest/<stem><ext>.gz; throws DbError.
    std::filesystem::path write_compressed_backup(const std::filesystem::path& dest, const std::string& stem,
                                                  const BackupProgressFn& progress);
    Result restore_checked_backup(const std::filesystem::path& file, const BackupPlan& plan,
                                  const BackupProgressFn& progress);
    std::string backup_fingerprint();
    // The facade's checks of what the views send, by business area.
    static std::optional<std::string> user_text_refusal(const std::string& usuario, const std::string& nombre,
                                                        const std::string& apellido, const std::string& email);
    static std::optional<std::string> product_refusal(const std::string& code, const std::string& name, double compra,
                                                      double venta, double stock, const std::string& unidad,
                                                      double margin);
    // check_sale, then every method id the sale names must be an active method.
    std::optional<std::string> sale_refusal(const SaleData& sale);
    static std::optional<std::string> payment_method_refusal(const std::string& nombre, int referencia,
                                                             const std::string& estado);
    static std::optional<std::string> category_text_refusal(const std::string& nombre, const std::string& ubicacion);
    static std::optional<std::string> client_refusal(const std::string& nombre, const std::string& documento,
                                                     const std::string& telefono, double limite, int64_t dias,
                                                     const std::string& estado);
    // After a stored sale / a void of a fiscally printed sale: its document into the outbox.
    void enqueue_sale_invoice(const std::string& venta_codigo);
    void enqueue_void_credit_note(int64_t venta_id);
    std::optional<fiscal::FiscalDocument> build_fiscal_document(const FiscalDocumentRecord& doc);
    // One conversation with the configured machine at a time, whatever thread asks.
    template <class F>
    auto with_configured_machine(F&& f) -> decltype(f(std::declval<fiscal::FiscalDriver&>()));
    mutable std::mutex fiscal_mutex_;   // guards fiscal_settings_
    std::recursive_mutex machine_mutex_;  // one conversation with the machine at a time
    fiscal::FiscalSettings fiscal_settings_;
    FacadeOptions options_;
    bool maintenance_done_ = false;
    ChangeNotifier changes_;
};

}  // namespace vendara
