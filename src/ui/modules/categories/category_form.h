/*
 * Declares the dialog that adds a category, or edits the one it is given.
 */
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

// The categories view's window: "Nueva Categoría" or "Editar Categoría".
class CategoryForm : public QDialog {
    Q_OBJECT
public:
    CategoryForm(QWidget* parent, DatabaseManager& db, std::optional<Category> category);
    // False means nothing was accepted and the dialog is still open.
    bool save();

    QLineEdit* name_entry() const { return name_; }
    QLineEdit* location_entry() const { return location_; }
    QPushButton* save_button() const { return save_btn_; }

signals:
    // Emitted after a successful write, before the dialog closes.
    void saved();

private:
    DatabaseManager& db_;
    // Empty while a new category is being entered.
    std::optional<int64_t> category_id_;
    QLineEdit* name_;
    QLineEdit* location_;
    QPushButton* save_btn_;
};

}  // namespace vendara::ui
