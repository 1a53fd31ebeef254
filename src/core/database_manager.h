#pragma once
#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/connection.h"
#include "db/engine_config.h"
#include "db/simple_cache.h"
#include "db/sqlite_source.h"
#include "input_checks.h"
#include "repositories/bakery_repository.h"
#include "repositories/caja_repository.h"
#include "repositories/client_repository.h"
#include "repositories/config_repository.h"
#include "repositories/liquor_repository.h"
#include "db/retry.h"
#include "repositories/product_repository.h"
#include "repositories/restaurant_repository.h"
#include "repositories/sale_repository.h"
#include "repositories/stats_repository.h"
#include "repositories/user_repository.h"
#include "services/inventory_service.h"
#include "services/sale_service.h"
#include "settings/credential_store.h"
#include "util/change_notifier.h"
#include "util/log.h"

namespace vendara {

// The refusal of an operation reserved to administrators; views show it under "Acceso Denegado".
inline constexpr const char* ACCESS_DENIED_TITLE = "Acceso Denegado";
inline constexpr const char* ACCESS_DENIED_MESSAGE = "Solo administradores pueden acceder.";

struct FacadeOptions {
    // Used only when a new database is seeded.
    std::string initial_admin_password = "admin";
    // Where db_pass lives; none answers -> the secret is not kept.
    std::shared_ptr<CredentialStore> secrets;
    // Looks at start, cheaply, at how much of an SQLite file is free and logs it. Nothing heavy
    // runs at start: compacting waits for the close.
    bool optimize_at_start = true;
    // The maintenance of StatsRepository::optimize_database when the facade closes.
    bool maintenance_at_close = true;
    // How an SQLite file keeps its journal; Auto tells a local disk from a network folder.
    SQLiteJournal sqlite_journal = SQLiteJournal::Auto;
    // This terminal's mark in the codes it makes (settings.json "terminal_id"); none: the codes
    // carry only their time, as a single till's always have.
    std::string terminal_id;
};

// The remote server a migration or connection test talks to.
struct MySQLTarget {
    std::string host = "127.0.0.1";
    int port = 3306;
    std::string user = "root";
    std::string password;
    std::string database;
};

// Where the shutdown backup goes and how many of the program's own backups stay.
struct BackupPlan {
    // The chosen backup folder; the data folder's "Backups" when empty.
    std::optional<std::filesystem::path> folder;
    // The newest `keep` backups stay, plus the newest of each month.
    int keep = 10;
};

// One table of a migration, as it goes and when it is done.
struct MigrationTable {
    std::string table;
    int64_t local_rows = 0;   // rows in the local file
    int64_t copied = 0;       // rows read and sent so far
    int64_t inserted = 0;     // rows the server did not have yet
    int64_t remote_rows = -1; // rows on the server afterwards (-1 until the table is done)
};

struct MigrationReport {
    Result result;
    std::vector<MigrationTable> tables;
};

// Called on the migration's thread: the table list once it is known (index -1), then after each
// batch of the table at `index`.
using MigrationProgress = std::function<void(const std::vector<MigrationTable>& tables, int index)>;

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
    std::optional<LoginResult> login(const std::string& u, const std::string& p) { return users->login(u, p); }
    std::vector<UserRow> get_users(const std::string& search = "", std::optional<int64_t> user_id = std::nullopt) {
        return users->get_users(search, user_id);
    }
    Result add_user(const std::string& u, const std::string& p, const std::string& n, const std::string& a,
                    const std::string& e, const std::string& r) {
        if (auto refusal = user_text_refusal(u, n, a, e)) return Result::failure(*refusal);
        return users->add_user(u, p, n, a, e, r);
    }
    Result update_user(int64_t uid, const std::string& u, const std::string& p, const std::string& n,
                       const std::string& a, const std::string& e, const std::string& r) {
        if (auto refusal = user_text_refusal(u, n, a, e)) return Result::failure(*refusal);
        return users->update_user(uid, u, p, n, a, e, r);
    }
    Result delete_user(int64_t uid) { return users->delete_user(uid); }

    // --- business configuration (configuration store) ---
    Row get_config() { return config->get_config(); }
    Result update_config(const std::string& k, const Value& v) {
        if (k == "igtf_porcentaje" && (v.is_null() || v.is_text() || !std::isfinite(v.as_double()) ||
                                       v.as_double() <= 0 || v.as_double() >= 100))
            return Result::failure("El porcentaje de IGTF debe estar entre 0 y 100.");
        if (k == "cierre_a_ciegas" && (v.is_null() || v.is_text() || (v.as_double() != 0 && v.as_double() != 1)))
            return Result::failure("El cierre a ciegas se activa con 1 y se desactiva con 0.");
        if (auto refusal = check_config_value(k, v)) return Result::failure(*refusal);
        Result r = config->update_config(k, v);
        if (r.ok) changes_.notify({StoreChangeKind::Configuration});
        return r;
    }
    // Whether "Cierre a ciegas" is on: the closing count is typed without the expected cash in view.
    bool cierre_a_ciegas() {
        Row c = get_config();
        return c.has("cierre_a_ciegas") && !c["cierre_a_ciegas"].is_null() && c["cierre_a_ciegas"].as_int() != 0;
    }
    double get_tasa_dolar() { return config->get_tasa_dolar(); }
    TasaInfo get_tasa_info() { return config->get_tasa_info(); }
    Result update_tasa_dolar(double t, const std::string& fuente = TASA_FUENTE_MANUAL,
                             const std::string& fecha_fuente = "") {
        return config->update_tasa_dolar(t, fuente, fecha_fuente);
    }
    std::vector<MetodoPago> get_metodos_pago(bool solo_activos = false) { return config->get_metodos_pago(solo_activos); }
    Result add_metodo_pago(const std::string& n, int r) {
        if (auto refusal = payment_method_refusal(n, r, "Activo")) return Result::failure(*refusal);
        return config->add_metodo_pago(n, r);
    }
    Result update_metodo_pago(int64_t id, const std::string& n, int r, const std::string& e) {
        if (auto refusal = payment_method_refusal(n, r, e)) return Result::failure(*refusal);
        return config->update_metodo_pago(id, n, r, e);
    }
    Result delete_metodo_pago(int64_t id) { return config->delete_metodo_pago(id); }
    // "USD" or "VES": the currency the method is paid in.
    Result set_metodo_pago_moneda(int64_t id, const std::string& moneda) {
        return config->set_metodo_pago_moneda(id, moneda);
    }
    Result reset_system_config() { return config->update_config("setup_completado", 0); }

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
    Result add_product(const std::string& code, const std::string& name, double pi, double po, double s,
                       const std::string& u, std::optional<int64_t> cid = 1, double margin = 0) {
        if (auto refusal = product_refusal(code, name, pi, po, s, u, margin)) return Result::failure(*refusal);
        // A new product starts from what was counted: a shortage is something only sales make.
        if (s < 0) return Result::failure("El stock inicial no puede ser negativo.");
        return retry_conflicts([&] { return products->add_product(code, name, pi, po, s, u, cid, margin); });
    }
    Result update_product(int64_t id, const std::string& code, const std::string& name, double pi, double po,
                          double s, const std::string& u, std::optional<int64_t> cid = 1, double margin = 0) {
        if (auto refusal = product_refusal(code, name, pi, po, s, u, margin)) return Result::failure(*refusal);
        return retry_conflicts([&] { return products->update_product(id, code, name, pi, po, s, u, cid, margin); });
    }
    Result delete_product(int64_t id) { return products->delete_product(id); }
    ImportOutcome import_products(const std::vector<CatalogueRow>& rows,
                                  const std::function<void(size_t, size_t)>& progress = {}) {
        return products->import_products(rows, progress);
    }
    Result update_product_stock_only(int64_t pid, double s) {
        if (auto refusal = check_adjustment(s, "El stock")) return Result::failure(*refusal);
        return products->update_stock(pid, s);
    }
    Result update_selling_price(int64_t pid, double price) {
        if (auto refusal = check_money(price, "El precio de venta")) return Result::failure(*refusal);
        return products->update_selling_price(pid, price);
    }
    std::vector<Category> get_categories(const std::string& search = "") { return products->get_categories(search); }
    Result add_category(const std::string& n, const std::string& u) {
        if (auto refusal = category_text_refusal(n, u)) return Result::failure(*refusal);
        return products->add_category(n, u);
    }
    Result update_category(int64_t cid, const std::string& n, const std::string& u) {
        if (auto refusal = category_text_refusal(n, u)) return Result::failure(*refusal);
        return products->update_category(cid, n, u);
    }
    Result delete_category(int64_t cid) { return products->delete_category(cid); }
    InventoryKpis get_inventory_kpis() { return inventory_service->get_inventory_kpis(); }
    Result adjust_stock(int64_t pid, double q, const std::string& r = "Ajuste manual") {
        if (auto refusal = check_adjustment(q, "El ajuste de stock")) return Result::failure(*refusal);
        return inventory_service->adjust_stock(pid, q, r);
    }
    // The stock of each product that exists; a missing product has no entry. Throws DbError.
    std::map<int64_t, double> get_stocks(const std::vector<int64_t>& ids) { return products->get_stocks(ids); }
    // 0.0 when there is no such product. Throws DbError.
    double get_stock(int64_t pid) { return products->get_stock(pid); }
    // Whether the product's stock covers `required_qty`; false when the read fails.
    bool validate_stock_availability(int64_t pid, double required_qty) {
        return inventory_service->validate_stock_availability(pid, required_qty);
    }

    // --- sales (sale service, sales store) ---
    // FORWARDING-SALES
    ResultOf<SaleReceipt> process_sale(const SaleData& sale_data) {
        if (auto refusal = sale_refusal(sale_data)) return ResultOf<SaleReceipt>::failure(*refusal);
        auto r = sale_service->process_sale(sale_data);
        if (r.ok) changes_.notify({StoreChangeKind::Sale, sale_data.sesion_caja_id.value_or(0), sale_data.usuario_id});
        return r;
    }
    ResultOf<std::string> registrar_venta(const SaleData& sale, std::optional<std::string> sale_code = std::nullopt) {
        if (auto refusal = sale_refusal(sale)) return ResultOf<std::string>::failure(*refusal);
        auto r = sales->registrar_venta(sale, std::move(sale_code));
        if (r.ok) changes_.notify({StoreChangeKind::Sale, sale.sesion_caja_id.value_or(0), sale.usuario_id});
        return r;
    }
    Rows get_sales(std::optional<std::string> date_from = std::nullopt, std::optional<std::string> date_to = std::nullopt,
                   std::optional<int64_t> limit = std::nullopt) {
        return sales->get_sales(std::move(date_from), std::move(date_to), limit);
    }
    // get_sales with "metodo": the tender methods joined, for reports and exports. Throws DbError.
    Rows get_sales_with_methods(std::optional<std::string> date_from = std::nullopt,
                                std::optional<std::string> date_to = std::nullopt,
                                std::optional<int64_t> limit = std::nullopt) {
        return sales->get_sales_with_methods(std::move(date_from), std::move(date_to), limit);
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
        return sales->get_sales_summary(std::move(date_from), std::move(date_to));
    }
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
        return clients->add_client(n, d, t, limite, dias, estado);
    }
    Result update_client(int64_t cid, const std::string& n, const std::string& d, const std::string& t, double limite,
                         int64_t dias, const std::string& estado) {
        if (auto refusal = client_refusal(n, d, t, limite, dias, estado)) return Result::failure(*refusal);
        return clients->update_client(cid, n, d, t, limite, dias, estado);
    }
    Result delete_client(int64_t cid) {
        Result r = clients->delete_client(cid);
        if (r.ok) sale_service->forget_public_client();
        return r;
    }
    Rows get_vencimientos_hoy() { return clients->get_vencimientos_hoy(today_ymd()); }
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
                           std::optional<int64_t> metodo_pago_id = std::nullopt) {
        if (auto refusal = first_refusal({check_money(monto, "El monto del abono"),
                                          check_text("cuenta_por_cobrar_pago", "pago_metodo", metodo_pago,
                                                     "El método de pago")}))
            return Result::failure(*refusal);
        Result r = retry_conflicts(
            [&] { return clients->registrar_abono(cuenta_id, monto, usuario_id, metodo_pago, sesion_caja_id, metodo_pago_id); });
        if (r.ok)
            changes_.notify({StoreChangeKind::PaymentOnAccount, sesion_caja_id.value_or(0), usuario_id.value_or(0)});
        return r;
    }
    // A payment on account in the method's own currency (bolívares for a "VES" method, at the
    // day's rate), with its reference where the method asks for one.
    Result registrar_abono_moneda(int64_t cuenta_id, double monto, std::optional<int64_t> usuario_id,
                                  int64_t metodo_pago_id, std::optional<int64_t> sesion_caja_id,
                                  const std::optional<std::string>& referencia = std::nullopt) {
        if (auto refusal = first_refusal(
                {check_money(monto, "El monto del abono"),
                 referencia ? check_text("cuenta_por_cobrar_pago", "pago_referencia", *referencia, "La referencia del pago")
                            : std::nullopt}))
            return Result::failure(*refusal);
        return retry_conflicts([&] {
            return clients->registrar_abono_moneda(cuenta_id, monto, usuario_id, metodo_pago_id, sesion_caja_id, referencia);
        });
    }

    // --- cash sessions (cash store) ---
    // FORWARDING-CAJA
    std::optional<CajaSesionRow> get_caja_abierta(int64_t uid) { return caja->get_caja_abierta(uid); }
    Result abrir_caja(int64_t usuario_id, double monto_inicial) {
        if (auto refusal = check_money(monto_inicial, "El monto inicial")) return Result::failure(*refusal);
        Result r = retry_conflicts([&] { return caja->abrir_caja(usuario_id, monto_inicial); });
        if (r.ok) changes_.notify({StoreChangeKind::SessionOpened, 0, usuario_id});
        return r;
    }
    Result abrir_caja_monedas(int64_t usuario_id, double monto_usd, double monto_bs, double tasa) {
        if (auto refusal = first_refusal({check_money(monto_usd, "El monto inicial en dólares"),
                                          check_money(monto_bs, "El monto inicial en bolívares")}))
            return Result::failure(*refusal);
        Result r = retry_conflicts([&] { return caja->abrir_caja_monedas(usuario_id, monto_usd, monto_bs, tasa); });
        if (r.ok) changes_.notify({StoreChangeKind::SessionOpened, 0, usuario_id});
        return r;
    }
    // The stored closure travels in `value` (see CajaRepository).
    ResultOf<CashClosure> cerrar_caja(int64_t sesion_id, double monto_real) {
        if (auto refusal = check_money(monto_real, "El monto contado")) return ResultOf<CashClosure>::failure(*refusal);
        auto r = retry_conflicts([&] { return caja->cerrar_caja(sesion_id, monto_real); });
        if (r.ok) changes_.notify({StoreChangeKind::SessionClosed, sesion_id, r.value.usuario_id});
        return r;
    }
    ResultOf<CashClosure> cerrar_caja_monedas(int64_t sesion_id, double contado_usd, double contado_bs, double tasa) {
        if (auto refusal = first_refusal({check_money(contado_usd, "El monto contado en dólares"),
                                          check_money(contado_bs, "El monto contado en bolívares")}))
            return ResultOf<CashClosure>::failure(*refusal);
        auto r = retry_conflicts([&] { return caja->cerrar_caja_monedas(sesion_id, contado_usd, contado_bs, tasa); });
        if (r.ok) changes_.notify({StoreChangeKind::SessionClosed, sesion_id, r.value.usuario_id});
        return r;
    }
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

    // --- statistics (statistics store) ---
    // FORWARDING-STATS
    Row get_daily_stats() { return stats->get_daily_stats(get_tasa_dolar()); }
    // The same figures with the bolívar total at `tasa`.
    Row get_daily_stats_at(double tasa) { return stats->get_daily_stats(tasa); }
    Rows get_sales_last_7_days() { return stats->get_sales_last_7_days(); }
    Rows get_payment_methods_dist() { return stats->get_payment_methods_dist(); }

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
    Result save_receta(int64_t pid, const std::string& nombre, const std::vector<RecetaLinea>& lineas) {
        if (auto refusal = check_text("receta", "receta_nombre", nombre, "El nombre de la receta"))
            return Result::failure(*refusal);
        return bakery->save_receta(pid, nombre, lineas);
    }
    std::vector<InsumoLinea> get_receta(int64_t pid) { return bakery->get_receta(pid); }
    std::vector<InsumoLinea> get_insumos_eliminados(int64_t pid) { return bakery->get_insumos_eliminados(pid); }
    std::optional<RecetaProducto> get_producto_final(int64_t pid) { return bakery->get_producto_final(pid); }
    std::vector<RecetaResumen> get_all_recetas() { return bakery->get_all_recetas(); }
    Result producir_producto(int64_t pid, double cantidad) {
        return bakery->producir_producto(pid, cantidad);
    }
    Result delete_receta(int64_t rid) { return bakery->delete_receta(rid); }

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
    Result backup_database(const BackupPlan& plan);
    // Whether backup_database(plan) would write a new file now.
    bool backup_due(const BackupPlan& plan);
    std::filesystem::path backup_folder(const BackupPlan& plan) const;
    // Copies the local SQLite file onto the server (tables created where missing, rows whose key
    // the server already has skipped), reporting each table's progress and final counts.
    Result migrate_to_remote(const MySQLTarget& target);
    MigrationReport migrate_to_remote(const MySQLTarget& target, const MigrationProgress& progress);
    Result test_mysql_connection();
    // The same test against the given server (what the form shows, password included).
    Result test_mysql_connection(const MySQLTarget& target);
    Result export_query_to_csv(const std::string& query, const std::filesystem::path& file_path);
    // One whole table as CSV (as export_query_to_csv writes it), for the tables a business may take
    // away: producto, venta, cliente, usuario (without its password hash) and categoria. Any other
    // name is refused and nothing is written.
    Result export_table_to_csv(const std::string& table, const std::filesystem::path& file_path);
    static const std::vector<std::string>& exportable_tables();
    Result factory_reset();
    // Compacts the database when an administrator asks: SQLite VACUUM, MySQL OPTIMIZE TABLE.
    // Takes time in proportion to the data: run it off the GUI thread.
    Result vacuum_database() { return stats->vacuum_database(); }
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
    void ensure_sqlite_db();
    std::string backup_source_id() const;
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
    FacadeOptions options_;
    bool maintenance_done_ = false;
    ChangeNotifier changes_;
};

}  // namespace vendara
