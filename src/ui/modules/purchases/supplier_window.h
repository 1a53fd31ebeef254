#pragma once
#include <QDialog>

#include "records/purchase.h"

class QLineEdit;
class QPushButton;

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

// A supplier's details: name, RIF, phone, contact and notes.
class SupplierWindow : public QDialog {
    Q_OBJECT
public:
    SupplierWindow(QWidget* parent, DatabaseManager& db, Supplier supplier = {});
    // Stores what was typed; true when stored (the id is then in saved_id()).
    bool save();
    int64_t saved_id() const { return saved_id_; }

    QLineEdit* name_entry() const { return name_; }
    QLineEdit* rif_entry() const { return rif_; }
    QLineEdit* phone_entry() const { return phone_; }
    QLineEdit* contact_entry() const { return contact_; }
    QLineEdit* notes_entry() const { return notes_; }

private:
    DatabaseManager& db_;
    Supplier supplier_;
    int64_t saved_id_ = 0;
    QLineEdit* name_;
    QLineEdit* rif_;
    QLineEdit* phone_;
    QLineEdit* contact_;
    QLineEdit* notes_;
};

}  // namespace vendara::ui
