#pragma once
#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <vector>

#include "database_manager.h"

namespace vendara::ui {

// The tables of a migration with their progress and final counts, one row per table.
class MigrationModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Tabla, Progreso, Locales, Nuevas, Servidor, ColumnCount };
    // The fraction done of a row, 0..1, under this role of the Progreso column.
    static constexpr int FractionRole = Qt::UserRole + 1;

    explicit MigrationModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void set_tables(const std::vector<MigrationTable>& tables);
    const std::vector<MigrationTable>& tables() const { return tables_; }
    // Rows of every table copied so far, and of all tables.
    int64_t copied_rows() const;
    int64_t total_rows() const;
    int done_tables() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<MigrationTable> tables_;
};

// Paints the Progreso column as a bar with its percentage.
class ProgressBarDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace vendara::ui
