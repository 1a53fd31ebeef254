/*
 * Declares a flat, read-only table model that holds its user rows by value. Its owner fills it
 * with set_rows, views read it through the overrides, and code that needs a whole record takes it
 * from row_at.
 */
#pragma once
#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

#include "records/user.h"

namespace vendara::ui {

// The users as listed: ID, login name, names, e-mail and role, all centred. No password.
class UserTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The order must match headings(). ColumnCount stays last because its value, 6, is the number
    // of columns.
    enum Column { Id, Usuario, Nombre, Apellido, Email, Rol, ColumnCount };
    explicit UserTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    static const QStringList& headings();
    void set_rows(std::vector<UserRow> rows);
    // Null when the row is out of range; otherwise valid until the next set_rows.
    const UserRow* row_at(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<UserRow> rows_;
};

}  // namespace vendara::ui
