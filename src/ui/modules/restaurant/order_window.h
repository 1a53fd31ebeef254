#pragma once
#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/restaurant.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;
class QPushButton;
class QTableView;

namespace vendara::ui {

class OrderLinesModel;
class RestaurantModule;

// "Detalle de Orden #…": the order's lines and total, the product selector, the kitchen ticket,
// the pre-bill, freeing the table and handing the order to the terminal to be charged. Every
// action reads the order's lines from the store, so what is printed or sent is what is stored.
class OrderWindow : public QDialog {
    Q_OBJECT
public:
    OrderWindow(RestaurantModule* module, int64_t orden_id, int64_t mesa_id);

    int64_t orden_id() const { return orden_id_; }
    int64_t mesa_id() const { return mesa_id_; }

    void refresh_lines();
    void open_selector();
    // "ENVIAR A COCINA": the kitchen ticket of what the kitchen was not sent yet.
    void send_to_kitchen();
    // "IMPRIMIR PRE-CUENTA".
    void pre_bill();
    // The chosen line (order_line_actions.cpp): one unit less (a weighed line, or one of a
    // single unit, asks to be removed instead), removed after asking, or its kitchen note.
    void lower_line();
    void remove_line();
    void note_line();
    // The scan field: a product's code, a quantity, "*" and a code, or a label-scale code.
    void scan_code();
    // "DIVIDIR CUENTA": the chosen lines are charged now at the terminal as one sale; the rest
    // stays on the table as its order, to be charged as another.
    void split_bill();
    // "LIBERAR MESA Y FINALIZAR".
    void free_table();
    // "LIBERAR Y COBRAR EN POS".
    void charge_in_pos();

    QLabel* title_label() const { return title_; }
    QLabel* state_label() const { return state_; }
    QLabel* total_label() const { return total_; }
    QTableView* lines_view() const { return lines_view_; }
    OrderLinesModel* lines_model() const { return lines_; }
    QPushButton* add_button() const { return add_btn_; }
    QPushButton* free_button() const { return free_btn_; }
    // The one kitchen button and the one pre-bill button, under the names they had.
    QPushButton* comandar_button() const { return comandar_btn_; }
    QPushButton* ver_precuenta_button() const { return ver_precuenta_btn_; }
    QLineEdit* scan_field() const { return scan_; }
    QPushButton* lower_button() const { return lower_btn_; }
    QPushButton* remove_button() const { return remove_btn_; }
    QPushButton* note_button() const { return note_btn_; }
    QPushButton* split_button() const { return split_btn_; }
    // Adds line `row` to the lines chosen (the list takes several for a split bill).
    void also_choose_line(int row);
    // Chooses line `row` of the list as the operator's click does.
    void choose_line(int row);
    QPushButton* imprimir_precuenta_button() const { return imprimir_btn_; }
    QPushButton* kitchen_button() const { return kitchen_btn_; }
    QPushButton* charge_button() const { return charge_btn_; }

private:
    void read_state();
    void build_line_actions(QVBoxLayout* v);
    // The line chosen in the list, -1 for none (and the operator told to choose one).
    int chosen_line();
    // Stores `lines` as the order; false (after telling the operator) when refused.
    bool store_lines(const std::vector<OrdenLinea>& lines);
    // Adds `cantidad` of the product with this code (stock checked as the selector does).
    bool add_scanned(const std::string& code, std::optional<double> cantidad);
    // The order's lines as stored; false (after telling the operator) when the read failed.
    bool read_lines();

    QPointer<RestaurantModule> module_;
    int64_t orden_id_;
    int64_t mesa_id_;
    QLabel* title_ = nullptr;
    QLabel* state_ = nullptr;
    QLabel* total_ = nullptr;
    QTableView* lines_view_ = nullptr;
    OrderLinesModel* lines_ = nullptr;
    QPushButton* add_btn_ = nullptr;
    QPushButton* free_btn_ = nullptr;
    QPushButton* comandar_btn_ = nullptr;
    QPushButton* ver_precuenta_btn_ = nullptr;
    QPushButton* imprimir_btn_ = nullptr;
    QPushButton* kitchen_btn_ = nullptr;
    QPushButton* charge_btn_ = nullptr;
    QLineEdit* scan_ = nullptr;
    QPushButton* lower_btn_ = nullptr;
    QPushButton* remove_btn_ = nullptr;
    QPushButton* note_btn_ = nullptr;
    QPushButton* split_btn_ = nullptr;
};

}  // namespace vendara::ui
