#pragma once
#include <QDialog>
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
#include "modules/pos/cart_panel.h"
#include "modules/pos/client_picker.h"
#include "modules/pos/due_date_dialog.h"
#include "modules/pos/open_sales.h"
#include "modules/pos/payment_controls.h"
#include "modules/pos/payment_window.h"
#include "modules/pos/product_panel.h"
#include "modules/pos/sale_tab_bar.h"
#include "modules/pos/terminal_rate.h"
#include "modules/pos/weighing_dialog.h"
#include "modules/restaurant/terminal_order_link.h"
#include "records/cash_session.h"
#include "records/payment_method.h"
#include "records/restaurant.h"
#include "support/restaurant_order_target.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTableView;
class QTimer;
class QHideEvent;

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
class ShellRateFeed;
class ShellServices;

// The sales terminal: up to eight open sales as tabs, each with its cart, payment settings and
// client; products found by barcode, by search with a category filter or from the grid; goods
// sold by weight through the weighing window; the checkout; and, with the restaurant module, the
// link between a tab and a dining table's order. Every open tab with something in it is parked in
// the database for its user after each change and comes back when the terminal opens again.
//
// The view puts its parts together and decides what the operator's actions do: the tab strip
// (SaleTabBar) over the open sales (OpenSales), the product side (ProductPanel), the cart and its
// totals (CartPanel, with the rules of cart_rules.h), the payment controls (PaymentControls) and
// the restaurant's TerminalOrderLink. The checkout is in pos_checkout.cpp.
//
// Facade calls run on the GUI thread; the only background work is the ticket and kitchen-ticket
// files, whose outcome comes back as a toast.
class POSModule : public QFrame, public RestaurantOrderTarget {
    Q_OBJECT
public:
    static constexpr int MAX_TABS = 8;

    // `printer` may be null: the terminal then produces no documents. Under a shell the
    // terminal follows its rates (and the USDT and euro rates count); without one it uses the
    // stored official rate.
    POSModule(QWidget* parent, DatabaseManager& db, AuthSystem& auth, PrintService* printer,
              ShellServices* shell = nullptr);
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
    // True when the line went into the cart now (not when refused, nor while a weighing window asks).
    bool agregar_al_carrito(const ProductItem& product, std::optional<double> cantidad = std::nullopt);
    // Enter in the manual search: the highlighted product of the grid, else the first one.
    void agregar_desde_busqueda();
    // The barcode field: a code, or a quantity, "*" and a code ("12*7591001", "0,750*2001").
    void procesar_lector();
    void abrir_ventana_pesaje(const ProductItem& product);
    void eliminar_item(int row);
    // "+" / "−" on a cart line: one unit more or less, within the line's stock; never below one.
    void cambiar_cantidad(int row, int delta);
    // F3: the cart takes the keyboard (arrows, + / −, Supr); Enter or Esc gives it back.
    void focus_cart();
    // F1: the manual search takes the keyboard, its text selected.
    void focus_search();
    // Esc: closes the terminal's window; with lines in a cart, after asking ("Confirmar"). True
    // when it closed.
    bool pedir_cerrar_terminal();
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

    // Parks every open tab for the user signed in now (the shell calls it before another
    // cashier takes the terminal over).
    Q_INVOKABLE void park_all() {
        save_current_settings();
        for (const auto& t : sales_.all()) sales_.park(*t);
        flush_parked_sales();
    }
    // Writes the parked copies that wait for their window (parked_writes.cpp), now.
    Q_INVOKABLE void flush_parked_sales();

    // --- state, for the shell and for tests ---
    const std::vector<std::unique_ptr<SaleTab>>& ventas_activas() const { return sales_.all(); }
    int idx_actual() const { return sales_.active_index(); }
    SaleTab* current_tab() const { return sales_.active(); }
    const std::optional<CajaSesionRow>& sesion_caja() const { return sesion_caja_; }
    const std::vector<MetodoPago>& metodos_data() const { return metodos_data_; }
    QString client_text() const { return client_text_; }
    bool shortcuts_bound() const { return shortcuts_bound_; }

    QLineEdit* barcode_field() const { return products_->barcode_field(); }
    QLineEdit* search_field() const { return products_->search_field(); }
    QComboBox* category_filter() const { return products_->category_filter(); }
    QListView* product_view() const { return products_->product_view(); }
    QStackedWidget* product_stack() const { return products_->product_stack(); }
    EmptyState* no_results() const { return products_->no_results(); }
    QScrollArea* tab_scroll() const { return tab_bar_->scroll(); }
    ProductGridModel* product_model() const { return products_->product_model(); }
    QTableView* cart_view() const { return cart_->cart_view(); }
    CartModel* cart_model() const { return cart_->cart_model(); }
    QStackedWidget* cart_stack() const { return cart_->cart_stack(); }
    QLabel* cart_title() const { return cart_->cart_title(); }
    QLabel* total_label() const { return cart_->total_label(); }
    QLabel* total_bs_label() const { return cart_->total_bs_label(); }
    SegmentedButton* pay_type_selector() const { return payment_->pay_type_selector(); }
    QWidget* method_row() const { return payment_->method_row(); }
    QComboBox* method_selector() const { return payment_->method_selector(); }
    QPushButton* method_refresh_button() const { return payment_->method_refresh_button(); }
    // The payment window of the cash sale being charged, if one is open.
    PaymentWindow* payment_window() const { return payment_window_; }
    QWidget* due_row() const { return payment_->due_row(); }
    QLineEdit* due_date_field() const { return payment_->due_date_field(); }
    QPushButton* date_button() const { return payment_->date_button(); }
    QPushButton* client_button() const { return payment_->client_button(); }
    QPushButton* client_search_button() const { return payment_->client_search_button(); }
    QPushButton* client_clear_button() const { return payment_->client_clear_button(); }
    QComboBox* mesa_selector() const { return payment_->mesa_selector(); }  // null without restaurant tables
    QPushButton* kitchen_button() const { return kitchen_btn_; }  // null without the restaurant module
    QLabel* closed_register_warning() const { return closed_warning_; }  // null with an open session
    QPushButton* checkout_button() const { return checkout_btn_; }
    // "Abrir gaveta": only with an ESC/POS receipt printer configured (null otherwise).
    QPushButton* drawer_button() const { return drawer_btn_; }
    // Opens the drawer through the facade, off the GUI thread; the outcome is a toast. A cashier
    // without the permission is asked for a supervisor's approval first.
    void abrir_gaveta();
    QPushButton* clear_button() const { return cart_->clear_button(); }
    QPushButton* new_tab_button() const { return tab_bar_->new_tab_button(); }
    const std::vector<QPushButton*>& tab_buttons() const { return tab_bar_->tab_buttons(); }
    const std::vector<QPushButton*>& tab_close_buttons() const { return tab_bar_->close_buttons(); }
    WeighingDialog* weighing_window() const { return weighing_; }
    DueDateDialog* date_window() const { return date_window_; }

protected:
    // A terminal that goes out of sight (another view, the lock, the program's end) writes what waits.
    void hideEvent(QHideEvent* event) override;

private:
    // Arms the timer that writes the parked copies at the end of their window.
    void schedule_parked_write();
    QTimer* park_timer_ = nullptr;
    void connect_parts();
    void build_checkout_buttons();
    // The till's hardware (till_hardware.cpp): the printer settings of this machine, the sale's
    // receipt on them, the drawer button and the codes of a label scale.
    printing::ReceiptPrinterSettings receipt_printer_settings() const;
    void print_sale_receipt(TicketData ticket);
    void add_drawer_button(QHBoxLayout* actions);
    // The drawer button follows the printer settings as soon as they are saved.
    void refresh_drawer_button();
    // Greys the drawer button for a cashier who may not open the drawer without a sale.
    void gate_drawer_button();
    // The pulse through the facade, off the GUI thread; `approved`: the try a supervisor approved.
    void pulse_drawer(bool approved);
    // The kitchen ticket of a table's cart: on the kitchen's printer, the till's, or the PDF.
    void send_kitchen_ticket(const QString& mesa, const std::vector<OrdenLinea>& lines);
    // A scanned label-scale code: true when it was one (its product added, or the operator told
    // what is wrong with it); false lets the code be looked up as it is.
    bool add_scale_code(const std::string& code, std::optional<double> cantidad);
    // Adds `cantidad` of the product through the stock check; the box of a refusal opens over `over`.
    bool add_line(const ProductItem& p, const Value& cantidad, QWidget* over);
    void bind_shortcuts();
    void draw_tab_bar();
    void focus_barcode();

    std::optional<int64_t> user_id() const { return sales_.user_id(); }
    void set_client_text(const QString& text);
    // What the checkout settled before the money is taken.
    struct CheckoutChoice {
        double total = 0;         // quantity x price summed, unrounded: what the facade checks
        double total_venta = 0;   // the sale as it is stored: its lines to the cent, summed
        double tasa = 1.0;        // the rate taken once, when the sale is charged, and stored with it
        bool credito = false;
        std::optional<int64_t> cliente_id;
        std::string cliente;  // the client text
        bool has_client = false;
    };
    void open_payment_window(const CheckoutChoice& choice);
    // Records the sale (with the tenders of the payment window for a cash sale), prints its
    // ticket and closes the tab.
    void complete_sale(const CheckoutChoice& choice, const std::optional<PaymentResult>& paid);
    // The administrator who accepted a repeated bank reference for the next attempt of the sale.
    std::optional<int64_t> reference_approved_by_;
    QPointer<QDialog> approval_;
    double igtf_in_force();
    // The credit sale's question: the client, the amount and the due date.
    QString credit_question(const CheckoutChoice& choice) const;
    void set_mesa_selector_from_tab(const SaleTab& tab);
    // The dining table's label for the summary ("4" for "Mesa 4"), none for a tab without one.
    std::optional<std::string> mesa_label(const SaleTab& tab) const;
    // Writes the cart through to the tab's order; a failure is said with a toast.
    void sync_order(const SaleTab& tab);
    // Takes the attached order's stored lines into the active tab (the restaurant's order window
    // added to the order), redrawn with a toast when it changed.
    bool take_order_changes();
    // Turns the outcome of a document job into a toast on the GUI thread.
    void watch_document(DocumentJob job, const QString& done_prefix, const QString& failed_prefix);

    DatabaseManager& db_;
    AuthSystem& auth_;
    PrintService* printer_;
    std::unique_ptr<ShellRateFeed> rate_feed_;
    std::shared_ptr<GuiPost> post_;
    ClientPicker client_picker_;
    OpenSales sales_;
    TerminalOrderLink orders_;

    std::vector<CartLine>* carrito_ = nullptr;
    std::optional<CajaSesionRow> sesion_caja_;
    std::vector<MetodoPago> metodos_data_;
    QString client_text_ = VENTA_GENERAL;
    bool shortcuts_bound_ = false;

    SaleTabBar* tab_bar_ = nullptr;
    ProductPanel* products_ = nullptr;
    CartPanel* cart_ = nullptr;
    PaymentControls* payment_ = nullptr;
    QPushButton* kitchen_btn_ = nullptr;
    QLabel* closed_warning_ = nullptr;
    QPushButton* checkout_btn_ = nullptr;
    QPushButton* drawer_btn_ = nullptr;
    QHBoxLayout* actions_ = nullptr;
    QPointer<PaymentWindow> payment_window_;
    QPointer<WeighingDialog> weighing_;
    QPointer<DueDateDialog> date_window_;
};

}  // namespace vendara::ui
