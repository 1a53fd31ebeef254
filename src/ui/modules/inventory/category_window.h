#pragma once
#include <QDialog>
#include <optional>

#include "records/product.h"

class QLineEdit;
class QPushButton;

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

// The inventory's window for one category: a new one ("Nueva Categoría") or an existing one
// ("Gestión de Categoría", with "Eliminar").
class CategoryWindow : public QDialog {
    Q_OBJECT
public:
    CategoryWindow(QWidget* parent, DatabaseManager& db, std::optional<Category> category);

    bool save();
    bool remove();

    QLineEdit* name_entry() const { return name_; }
    QLineEdit* location_entry() const { return location_; }
    QPushButton* save_button() const { return save_btn_; }
    QPushButton* delete_button() const { return delete_btn_; }

signals:
    void saved();
    void deleted();

private:
    DatabaseManager& db_;
    std::optional<int64_t> category_id_;
    QLineEdit* name_;
    QLineEdit* location_;
    QPushButton* save_btn_;
    QPushButton* delete_btn_ = nullptr;
};

}  // namespace vendara::ui
