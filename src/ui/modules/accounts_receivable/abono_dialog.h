#pragma once
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <vector>

#include "records/payment_method.h"

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

// "Registrar Abono": one payment on account against one receivable. The amount is read with
// the program's parser (a decimal comma is fine) in the chosen method's currency (bolívares at
// the day's rate for a bolívar method) and must lie above zero and within the balance; the
// method is one of the active payment methods, and its bank reference is asked where the method
// asks for one. The store then checks it all again.
class AbonoDialog : public QDialog {
    Q_OBJECT
public:
    AbonoDialog(QWidget* parent, DatabaseManager& db, int64_t cuenta_id, QString factura, double saldo,
                QString saldo_text, int64_t usuario_id, int64_t sesion_id);

    // "PROCESAR ($)": accepts the dialog once the store recorded the payment.
    void on_procesar();

    QLineEdit* amount_entry() const { return amount_; }
    QComboBox* method_combo() const { return method_; }
    QPushButton* process_button() const { return process_btn_; }
    QLineEdit* reference_entry() const { return reference_; }
    QLabel* amount_label() const { return amount_label_; }
    // The balance in the chosen method's currency ("Bs 7,950.00 a 300.00 Bs/$"); empty for dollars.
    QLabel* currency_note() const { return currency_note_; }
    // Whether the payment the store recorded was taken in cash (the drawer then opens).
    bool cash_taken() const { return cash_taken_; }

private:
    const MetodoPago* chosen() const;
    void on_method_changed();

    DatabaseManager& db_;
    int64_t cuenta_id_;
    double saldo_;
    int64_t usuario_id_;
    int64_t sesion_id_;
    std::vector<MetodoPago> metodos_;
    QLineEdit* amount_ = nullptr;
    QComboBox* method_ = nullptr;
    QPushButton* process_btn_ = nullptr;
    QLineEdit* reference_ = nullptr;
    QLabel* reference_label_ = nullptr;
    QLabel* amount_label_ = nullptr;
    QLabel* currency_note_ = nullptr;
    double tasa_ = 1.0;
    bool cash_taken_ = false;
};

}  // namespace vendara::ui
