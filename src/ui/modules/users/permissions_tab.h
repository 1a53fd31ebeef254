#pragma once
#include <QFrame>
#include <QString>
#include <vector>

#include "records/permission.h"

class QStandardItem;
class QStandardItemModel;
class QTableView;

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

// "Permisos": one row per permission, one switch per role. A switch changes the role at once
// (DatabaseManager::set_role_permission: usuarios.gestionar, audited); a refused change is put
// back and says why.
class PermissionsTab : public QFrame {
    Q_OBJECT
public:
    PermissionsTab(QWidget* parent, DatabaseManager& db);
    void load();

    QTableView* table() const { return table_; }
    QStandardItemModel* model() const { return model_; }
    // The row of `permiso` and the column of the role named `rol_nombre`; -1 when absent.
    int row_of(const std::string& permiso) const;
    int column_of(const std::string& rol_nombre) const;

private:
    void on_changed(QStandardItem* item);
    static QString role_heading(const std::string& rol_nombre);

    DatabaseManager& db_;
    QStandardItemModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    std::vector<std::pair<int64_t, std::string>> roles_;  // id, name, in column order after the first
    bool loading_ = false;
};

}  // namespace vendara::ui
