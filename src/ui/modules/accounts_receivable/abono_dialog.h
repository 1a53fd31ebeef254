#pragma once
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <vector>

#include "records/payment_method.h"

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

// "Registrar Abono": one payment on account against one receivable. The amount is read with
// the program's parser (a decimal comma is fine) and must lie above zero and within the
// balance; the method is one of the active payment methods. The store then checks it again.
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

private:
    DatabaseManager& db_;
    int64_t cuenta_id_;
    double saldo_;
    int64_t usuario_id_;
    int64_t sesion_id_;
    std::vector<MetodoPago> metodos_;
    QLineEdit* amount_ = nullptr;
    QComboBox* method_ = nullptr;
    QPushButton* process_btn_ = nullptr;
};

}  // namespace vendara::ui
