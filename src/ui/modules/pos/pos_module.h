#pragma once
#include <QFrame>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "documents/print_service.h"
#include "models/product_catalog.h"
#include "modules/pos/client_picker.h"
#include "modules/pos/due_date_dialog.h"
#include "modules/pos/payment_window.h"
#include "modules/pos/sale_tab.h"
#include "modules/pos/terminal_rate.h"
#include "modules/pos/weighing_dialog.h"
#include "rates/tasa_observers.h"
#include "repositories/caja_repository.h"
#include "repositories/config_repository.h"
#include "support/restaurant_order_target.h"
#include "shell/app_pos.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTableView;

namespace vendara {
class AuthSystem;
class DatabaseManager;
}  // namespace vendara

namespace vendara::ui {

class CartModel;
class EmptyState;
class GuiPost;
class ProductGridModel;
class SegmentedButton;

// The sales terminal: up to eight open sales as tabs, each with its cart, payment settings and
// client; products found by barcode, by search with a category filter or from the grid; goods
// sold by weight through the weighing window; the checkout; and, with the restaurant module, the
// link between a tab and a dining table's order. Every open tab with something in it is parked in
// the database for its user after each change and comes back when the terminal opens again.
//
// Facade calls run on the GUI thread; the only background work is the ticket and kitchen-ticket
// files, whose outcome comes back as a toast.
class POSModule : public QFrame, public RestaurantOrderTarget {
    Q_OBJECT
public:
    static constexpr int MAX_TABS = 8;

    // `printer` may be null: the terminal then produces no documents.
    POSModule(QWidget* parent, DatabaseManager& db, AuthSystem& auth, PrintService* printer);
    ~POSModule() override;

    // Replaces how a client is chosen (the credit-sale modal by default).
    void set_client_picker(ClientPicker picker) { client_picker_ = std::move(picker); }

    // --- tabs ---
    void nueva_venta();
    void cambiar_venta(int index);
    void cerrar_venta_tab(int index);
    // The tab's ✕: a tab that holds lines asks first ("Confirmar"); true when it was closed.
    bool pedir_cerrar_venta_tab(int index);

    // --- products and cart ---
    void refresh_products();
    // Adds one unit (or `cantidad`, typed as "12*" before the code); goods sold by weight without a
    // typed quantity open the weighing window.
    void agregar_al_carrito(const ProductItem& product, std::optional<double> cantidad = std::nullopt);
    // The barcode field: a code, or a quantity, "*" and a code ("12*7591001", "0,750*2001").
    void procesar_lector();
    void abrir_ventana_pesaje(const ProductItem& product);
    void eliminar_item(int row);
    // "+" / "−" on a cart line: one unit more or less, within the line's stock; never below one.
    void cambiar_cantidad(int row, int delta);
    // F3: the cart takes the keyboard (arrows, + / −, Supr); Enter or F1 gives it back.
    void focus_cart();
    void vaciar_carrito();
    void update_cart_ui();
    // Copies the payment controls into the active tab and parks it.
    void save_current_settings();
    void on_tasa_changed(double bcv, double usdt, double euro);
    // The rate of every bolívar figure, computed now.
    TerminalRate terminal_rate() const;

    // --- checkout ---
    void finalizar_venta();
    void on_pay_type_change(const QString& value);
    void abrir_modal_credito();
    void set_client_from_modal(const ClientListRow& row);
    void limpiar_cliente();
    void refresh_payment_methods();
    void open_date_window();

    // --- restaurant ---
    void on_mesa_change(const QString& value);
    void cargar_orden_restaurante(int64_t orden_id, int64_t mesa_id, const QString& mesa_text);
    void enviar_comanda_restaurante();
    void load_order_from_restaurant(const Value& orden_id, const Value& mesa_id) override;

    // --- state, for the shell and for tests ---
    const std::vector<std::unique_ptr<SaleTab>>& ventas_activas() const { return ventas_activas_; }
    int idx_actual() const { return idx_actual_; }
    SaleTab* current_tab() const;
    const std::optional<CajaSesionRow>& sesion_caja() const { return sesion_caja_; }
    const std::vector<MetodoPago>& metodos_data() const { return metodos_data_; }
    QString client_text() const { return client_text_; }
    bool shortcuts_bound() const { return shortcuts_bound_; }

    QLineEdit* barcode_field() const { return barcode_; }
    QLineEdit* search_field() const { return search_; }
    QComboBox* category_filter() const { return category_; }
    QListView* product_view() const { return grid_view_; }
    QStackedWidget* product_stack() const { return product_stack_; }
    EmptyState* no_results() const { return no_results_; }
    QScrollArea* tab_scroll() const { return tab_scroll_; }
    ProductGridModel* product_model() const { return grid_model_; }
    QTableView* cart_view() const { return cart_view_; }
    CartModel* cart_model() const { return cart_model_; }
    QStackedWidget* cart_stack() const { return cart_stack_; }
    QLabel* cart_title() const { return cart_title_; }
    QLabel* total_label() const { return total_; }
    QLabel* total_bs_label() const { return total_bs_; }
    SegmentedButton* pay_type_selector() const { return pay_type_; }
    QWidget* method_row() const { return method_row_; }
    QComboBox* method_selector() const { return method_; }
    QPushButton* method_refresh_button() const { return method_refresh_; }
    // The payment window of the cash sale being charged, if one is open.
    PaymentWindow* payment_window() const { return payment_window_; }
    QWidget* due_row() const { return due_row_; }
    QLineEdit* due_date_field() const { return due_date_; }
    QPushButton* date_button() const { return date_btn_; }
    QPushButton* client_button() const { return client_btn_; }
    QPushButton* client_search_button() const { return client_search_; }
    QPushButton* client_clear_button() const { return client_clear_; }
    QComboBox* mesa_selector() const { return mesa_; }            // null without restaurant tables
    QPushButton* kitchen_button() const { return kitchen_btn_; }  // null without the restaurant module
    QLabel* closed_register_warning() const { return closed_warning_; }  // null with an open session
    QPushButton* checkout_button() const { return checkout_btn_; }
    QPushButton* clear_button() const { return clear_btn_; }
    QPushButton* new_tab_button() const { return new_tab_btn_; }
    const std::vector<QPushButton*>& tab_buttons() const { return tab_buttons_; }
    const std::vector<QPushButton*>& tab_close_buttons() const { return tab_close_buttons_; }
    WeighingDialog* weighing_window() const { return weighing_; }
    DueDateDialog* date_window() const { return date_window_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_tab_bar();
    // Adds `cantidad` of the product through the stock check; the box of a refusal opens over `over`.
    bool add_line(const ProductItem& p, const Value& cantidad, QWidget* over);
    // Selects the line and brings it into view.
    void show_line(int row);
    void show_product_results();
    // The restored tabs whose lines no longer fit the stock, said once when the terminal opens.
    void warn_restored_stock();
    void ensure_tab_visible();
    QWidget* build_product_panel();
    QWidget* build_cart_panel();
    QWidget* build_payment_controls(QWidget* parent);
    void bind_shortcuts();
    void draw_tab_bar();
    void focus_barcode();

    std::optional<int64_t> user_id() const;
    std::unique_ptr<SaleTab> new_tab(int64_t id) const;
    int64_t next_tab_id() const;
    void park(const SaleTab& tab);
    void load_parked_sales();
    void set_client_text(const QString& text);
    // What the checkout settled before the money is taken.
    struct CheckoutChoice {
        double total = 0;
        bool credito = false;
        std::optional<int64_t> cliente_id;
        std::string cliente;  // the client text
        bool has_client = false;
    };
    void open_payment_window(const CheckoutChoice& choice);
    // Records the sale (with the tenders of the payment window for a cash sale), prints its
    // ticket and closes the tab.
    void complete_sale(const CheckoutChoice& choice, const std::optional<PaymentResult>& paid);
    double igtf_in_force();
    void set_mesa_selector_from_tab(const SaleTab& tab);
    // The dining table's label for the summary ("4" for "Mesa 4"), none for a tab without one.
    std::optional<std::string> mesa_label(const SaleTab& tab) const;
    QString mesa_text_for(int64_t mesa_id) const;
    void sync_order(const SaleTab& tab);
    // Takes the attached order's stored lines into the tab's cart when they differ from it (the
    // restaurant's order window added to the order); true when the cart changed.
    bool refresh_attached_order(SaleTab& tab);
    // The same for the active tab, redrawn with a toast when it changed.
    bool take_order_changes();
    // After a sale charged an order: its table is free again.
    void free_charged_table(int64_t orden_id);
    std::vector<CartLine> order_lines(int64_t orden_id);
    // Turns the outcome of a document job into a toast on the GUI thread.
    void watch_document(DocumentJob job, const QString& done_prefix, const QString& failed_prefix);

    DatabaseManager& db_;
    AuthSystem& auth_;
    PrintService* printer_;
    QPointer<AppPOS> shell_;
    TasaObservers::Token tasa_token_ = 0;
    std::shared_ptr<GuiPost> post_;
    ClientPicker client_picker_;

    std::vector<std::unique_ptr<SaleTab>> ventas_activas_;
    int idx_actual_ = -1;
    std::vector<CartLine>* carrito_ = nullptr;
    std::optional<CajaSesionRow> sesion_caja_;
    std::vector<MetodoPago> metodos_data_;
    Rows categories_data_;
    Rows mesas_existentes_;
    bool mod_restaurante_ = false;
    QString client_text_ = VENTA_GENERAL;
    bool shortcuts_bound_ = false;

    QFrame* tab_bar_ = nullptr;
    QScrollArea* tab_scroll_ = nullptr;
    QPushButton* tab_left_ = nullptr;
    QPushButton* tab_right_ = nullptr;
    QHBoxLayout* tabs_layout_ = nullptr;
    QPushButton* new_tab_btn_ = nullptr;
    std::vector<QPushButton*> tab_buttons_;
    std::vector<QPushButton*> tab_close_buttons_;

    QLineEdit* barcode_ = nullptr;
    QLineEdit* search_ = nullptr;
    QComboBox* category_ = nullptr;
    QListView* grid_view_ = nullptr;
    QStackedWidget* product_stack_ = nullptr;
    EmptyState* no_results_ = nullptr;
    ProductGridModel* grid_model_ = nullptr;

    QLabel* cart_title_ = nullptr;
    QStackedWidget* cart_stack_ = nullptr;
    QTableView* cart_view_ = nullptr;
    CartModel* cart_model_ = nullptr;
    QLabel* total_ = nullptr;
    QLabel* total_bs_ = nullptr;
    SegmentedButton* pay_type_ = nullptr;
    QWidget* method_row_ = nullptr;
    QComboBox* method_ = nullptr;
    QPushButton* method_refresh_ = nullptr;
    QPointer<PaymentWindow> payment_window_;
    QWidget* due_row_ = nullptr;
    QLineEdit* due_date_ = nullptr;
    QPushButton* date_btn_ = nullptr;
    QPushButton* client_btn_ = nullptr;
    QPushButton* client_search_ = nullptr;
    QPushButton* client_clear_ = nullptr;
    QComboBox* mesa_ = nullptr;
    QPushButton* kitchen_btn_ = nullptr;
    QLabel* closed_warning_ = nullptr;
    QPushButton* checkout_btn_ = nullptr;
    QPushButton* clear_btn_ = nullptr;
    QPointer<WeighingDialog> weighing_;
    QPointer<DueDateDialog> date_window_;
};

}  // namespace vendara::ui
