#pragma once
#include <QStringList>
#include <QWidget>
#include <vector>

#include "records/payment_method.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace vendara::ui {

class SegmentedButton;

// How the active sale is to be paid, under the cart: cash or credit, the payment method (with a
// reload), the due date of a credit sale, the client, and the dining table when the restaurant
// has tables. It shows what it is told and reports what the operator picks.
class PaymentControls : public QWidget {
    Q_OBJECT
public:
    // `tables` are the dining tables' texts ("Mesa 4"); without any there is no table selector.
    PaymentControls(QWidget* parent, const std::vector<MetodoPago>& metodos, const QStringList& tables);

    // Replaces the methods, keeping the chosen one when it is still there.
    void set_methods(const std::vector<MetodoPago>& metodos);
    void set_client_text(const QString& text);
    // Credit shows the due date instead of the method.
    void show_pay_type(bool credito);

    SegmentedButton* pay_type_selector() const { return pay_type_; }
    QWidget* method_row() const { return method_row_; }
    QComboBox* method_selector() const { return method_; }
    QPushButton* method_refresh_button() const { return method_refresh_; }
    QWidget* due_row() const { return due_row_; }
    QLineEdit* due_date_field() const { return due_date_; }
    QPushButton* date_button() const { return date_btn_; }
    QPushButton* client_button() const { return client_btn_; }
    QPushButton* client_search_button() const { return client_search_; }
    QPushButton* client_clear_button() const { return client_clear_; }
    QComboBox* mesa_selector() const { return mesa_; }

signals:
    void pay_type_clicked(const QString& value);
    void method_activated();
    void methods_reload_clicked();
    void due_date_edited();
    void date_clicked();
    // The client text or the search button.
    void client_clicked();
    void client_clear_clicked();
    void table_chosen(const QString& text);

private:
    void fill_methods(const std::vector<MetodoPago>& metodos);

    SegmentedButton* pay_type_ = nullptr;
    QWidget* method_row_ = nullptr;
    QComboBox* method_ = nullptr;
    QPushButton* method_refresh_ = nullptr;
    QWidget* due_row_ = nullptr;
    QLineEdit* due_date_ = nullptr;
    QPushButton* date_btn_ = nullptr;
    QPushButton* client_btn_ = nullptr;
    QPushButton* client_search_ = nullptr;
    QPushButton* client_clear_ = nullptr;
    QComboBox* mesa_ = nullptr;
};

}  // namespace vendara::ui
