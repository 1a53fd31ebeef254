#pragma once
#include <QFrame>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "records/restaurant.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTimer;

namespace vendara {
class AuthSystem;
class DatabaseManager;
class PrintService;
}  // namespace vendara

namespace vendara::ui {

class CardBoardView;
class EmptyState;
class GuiPost;
class MesaForm;
class MesaTableModel;
class OrderBoardModel;
class OrderWindow;
class ProductSelector;
class SegmentedButton;
class ShellServices;

// Table service: "Vista de Mesas" (every dining table as a card in its state's colour, where a
// waiter opens or continues an order), the kitchen board (orders "abierta" and "en_preparacion"),
// the deliveries board (orders "listo") and "Gestión de Mesas" (the tables themselves). Everything
// shown is read again from the store on each load; the shown board reloads every 10 s, so other
// terminals' changes appear within one period. The order window and its product selector open from
// a table card.
class RestaurantModule : public QFrame {
    Q_OBJECT
public:
    static constexpr int REFRESH_MS = 10000;
    static inline const QString TAB_MESAS = "Vista de Mesas";
    static inline const QString TAB_COCINA = "Cocina (Pedidos en curso)";
    static inline const QString TAB_ENTREGAS = "Entregas (Listos)";
    static inline const QString TAB_GESTION = "Gestión de Mesas";

    // `auth` and `printer` may be null (user 1 opens the orders; no documents are printed);
    // `shell` too (an order cannot be handed to the terminal then).
    RestaurantModule(QWidget* parent, DatabaseManager& db, AuthSystem* auth, PrintService* printer,
                     ShellServices* shell = nullptr);
    ~RestaurantModule() override;

    void show_tab(const QString& name);
    QString current_tab() const;

    // --- loads ---
    void load_mesas();
    void load_cocina();
    void load_entregas();
    // What the timer runs: the shown board, not the management list.
    void auto_refresh();

    // --- actions ---
    void handle_mesa_action(int64_t mesa_id, const QString& estado, const QVariant& reserva_nombre);
    void iniciar_orden_mesa(int64_t mesa_id);
    void change_order_status(int64_t orden_id, const QString& new_state);
    void open_mesa_form(std::optional<Mesa> mesa = std::nullopt);
    void delete_selected();

    // --- the order window and its product selector ---
    void open_order_modal(int64_t orden_id, int64_t mesa_id);
    void open_product_selector(int64_t orden_id, std::function<void()> on_added);
    // "Mesa " + the table's label, or "Mesa " + its id when the table is not found.
    QString mesa_nombre(int64_t mesa_id);

    int64_t current_user_id() const;
    DatabaseManager& db() { return db_; }
    PrintService* printer() const { return printer_; }
    // The shell the module lives in, where the terminal an order is charged at is opened.
    ShellServices* shell() const { return shell_; }
    const std::shared_ptr<GuiPost>& post() const { return post_; }

    // --- what is shown, for tests ---
    SegmentedButton* tab_selector() const { return tabs_; }
    CardBoardView* mesas_board() const { return mesas_board_; }
    CardBoardView* kitchen_board() const { return kitchen_board_; }
    CardBoardView* deliveries_board() const { return deliveries_board_; }
    MesaTableModel* mesas_model() const { return mesas_model_; }
    OrderBoardModel* kitchen_model() const { return kitchen_model_; }
    OrderBoardModel* deliveries_model() const { return deliveries_model_; }
    QTableView* mesas_table() const { return mesas_table_; }
    QPushButton* delete_button() const { return delete_btn_; }
    QPushButton* add_button() const { return add_btn_; }
    QTimer* refresh_timer() const { return timer_; }
    OrderWindow* order_window() const;
    ProductSelector* product_selector() const;
    MesaForm* mesa_form() const;

private:
    void setup_ui();
    QWidget* build_mesas_tab();
    QWidget* build_board_tab(const QString& title, CardBoardView*& board, OrderBoardModel*& model,
                             const QString& button_text, const QString& button_color, const QString& next_state);
    QWidget* build_gestion_tab();
    void on_tab_shown(const QString& name);
    void fill_board(OrderBoardModel* model, const std::vector<std::string>& estados);
    void update_board_empty_states();

    DatabaseManager& db_;
    AuthSystem* auth_;
    PrintService* printer_;
    ShellServices* shell_;
    std::shared_ptr<GuiPost> post_;

    SegmentedButton* tabs_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    MesaTableModel* mesas_model_ = nullptr;
    CardBoardView* mesas_board_ = nullptr;
    EmptyState* mesas_empty_ = nullptr;
    CardBoardView* kitchen_board_ = nullptr;
    OrderBoardModel* kitchen_model_ = nullptr;
    CardBoardView* deliveries_board_ = nullptr;
    OrderBoardModel* deliveries_model_ = nullptr;
    QTableView* mesas_table_ = nullptr;
    QPushButton* delete_btn_ = nullptr;
    QPushButton* add_btn_ = nullptr;
    QTimer* timer_ = nullptr;
    QPointer<OrderWindow> order_window_;
    QPointer<ProductSelector> selector_;
    QPointer<MesaForm> form_;
};

}  // namespace vendara::ui
