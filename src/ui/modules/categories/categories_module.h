#pragma once
#include <QFrame>

#include "models/record_table_model.h"
#include "records/product.h"

class QLineEdit;
class QPushButton;
class QTableView;

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

class CategoryForm;

// "Categorías de Productos": the categories with a search, their window, and a multi-delete
// that leaves the products of a deleted category without one.
class CategoryModule : public QFrame {
    Q_OBJECT
public:
    CategoryModule(QWidget* parent, DatabaseManager& db);

    void load_data();
    void update_delete_btn_state();
    void delete_selected();
    CategoryForm* open_category_window(bool edit);

    QLineEdit* search_entry() const { return search_; }
    QTableView* table() const { return table_; }
    RecordTableModel<Category>* model() const { return model_; }
    // "ID", "Nombre", "Ubicación / Pasillo", all centred.
    static RecordTableModel<Category>* make_model(QObject* parent);
    QPushButton* delete_button() const { return delete_btn_; }
    QPushButton* new_button() const { return new_btn_; }

private:
    DatabaseManager& db_;
    QLineEdit* search_;
    QPushButton* new_btn_;
    QPushButton* delete_btn_;
    QTableView* table_;
    RecordTableModel<Category>* model_;
};

}  // namespace vendara::ui
