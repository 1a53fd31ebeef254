#pragma once
#include <QAbstractTableModel>
#include <QString>
#include <functional>
#include <vector>

#include "db/value.h"

class QTableView;

namespace vendara::ui {

// A read-only table over store rows read by column name: each column says its heading, the
// field it shows, its starting width, its alignment and, when the value is not shown as it is,
// how to write it. The rows are the store's, in its order.
class RowsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString heading;
        std::string field;
        int width = 100;
        Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
        std::function<QString(const Row&)> text;  // the field's text when empty
    };

    explicit RowsTableModel(std::vector<Column> columns, QObject* parent = nullptr);

    void set_rows(Rows rows);
    const Rows& rows() const { return rows_; }
    // nullptr outside the list.
    const Row* row_at(int row) const;
    const std::vector<Column>& columns() const { return columns_; }
    // Gives the view its starting widths.
    void apply_widths(QTableView* view) const;

    // What a cell shows.
    QString cell_text(int row, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<Column> columns_;
    Rows rows_;
};

// A stored quantity as the store gives it: 12.0, 0.75 (the shortest text that reads back).
QString stored_quantity_text(const Value& v);

}  // namespace vendara::ui
