/*
 * Holds rows of ready-made text and serves them to a Qt view, with no knowledge of what the cells
 * mean. Owners push data in through set_rows or set_cell, which tell the view what changed. An
 * edit travels the other way: the view calls setData, which asks the callback and leaves the
 * stored cell alone. A callback that accepts an edit therefore has to write the new text back
 * itself.
 */
#pragma once
#include <QAbstractTableModel>
#include <QStringList>
#include <functional>
#include <vector>

namespace vendara::ui {

// A table of text cells for the stock windows (kardex, counts, low stock, purchases): the rows
// are replaced whole; one column may be editable, and an edit is handed to `on_edit`, which
// says whether it was taken.
class StockTableModel : public QAbstractTableModel {
public:
    explicit StockTableModel(QStringList headers, QObject* parent = nullptr)
        : QAbstractTableModel(parent), headers_(std::move(headers)) {}

    void set_rows(std::vector<QStringList> rows) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    void set_cell(int row, int column, const QString& text) {
        // The column is checked against this row's own length, as rows may be shorter than the
        // headers: column 3 of a three-cell row is ignored.
        if (row < 0 || row >= int(rows_.size()) || column >= rows_[size_t(row)].size()) return;
        rows_[size_t(row)][column] = text;
        emit dataChanged(index(row, column), index(row, column));
    }
    const std::vector<QStringList>& rows() const { return rows_; }
    // Columns shown right-aligned (numbers).
    void set_numeric(std::vector<int> columns) { numeric_ = std::move(columns); }
    // Replaces the earlier columns and callback together; an empty callback makes setData refuse
    // each edit.
    void set_editable(std::vector<int> columns, std::function<bool(int row, int column, const QString& text)> on_edit) {
        editable_ = std::move(columns);
        on_edit_ = std::move(on_edit);
    }

    // A valid parent means a cell, and cells have no children, so the table stays flat.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(headers_.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= int(rows_.size())) return {};
        const QStringList& r = rows_[size_t(index.row())];
        // A cell missing from a short row reads as empty text. The edit role gives the same text,
        // so an editor opens with what was shown.
        if (role == Qt::DisplayRole || role == Qt::EditRole) return index.column() < r.size() ? r[index.column()] : QString();
        if (role == Qt::TextAlignmentRole)
            for (int c : numeric_)
                if (c == index.column()) return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section < headers_.size()) return headers_[section];
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        for (int c : editable_)
            if (c == index.column()) f |= Qt::ItemIsEditable;
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable) || !on_edit_) return false;
        // The callback's answer goes back to the view as the result of the edit.
        return on_edit_(index.row(), index.column(), value.toString());
    }

private:
    QStringList headers_;
    std::vector<QStringList> rows_;
    std::vector<int> numeric_;
    std::vector<int> editable_;
    std::function<bool(int, int, const QString&)> on_edit_;
};

}  // namespace vendara::ui
