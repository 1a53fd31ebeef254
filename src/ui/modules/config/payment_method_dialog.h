#pragma once
#include <QDialog>
#include <optional>

#include "records/payment_method.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

// The window that creates a payment method or edits one: name, reference flag and state.
class PaymentMethodDialog : public QDialog {
    Q_OBJECT
public:
    PaymentMethodDialog(QWidget* parent, DatabaseManager& db, std::optional<MetodoPago> method = std::nullopt);

    QLineEdit* name_entry() const { return name_; }
    QCheckBox* reference_check() const { return reference_; }
    QComboBox* status_combo() const { return status_; }
    QComboBox* currency_combo() const { return currency_; }
    QPushButton* save_button() const { return save_; }
    QPushButton* delete_button() const { return delete_; }  // null for a new method

    void save();
    void delete_method();

signals:
    // A write went through; the list should be read again.
    void changed();

private:
    DatabaseManager& db_;
    std::optional<MetodoPago> method_;
    QLineEdit* name_;
    QCheckBox* reference_;
    QComboBox* status_;
    QComboBox* currency_;
    QPushButton* save_;
    QPushButton* delete_ = nullptr;
};

}  // namespace vendara::ui
