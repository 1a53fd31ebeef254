#pragma once
#include <QAbstractTableModel>
#include <QString>
#include <functional>
#include <vector>

class QTableView;

namespace vendara::ui {

// The part of a read-only record table that does not depend on the record: headings, widths,
// alignment and the roles a view asks for.
class RecordTableBase : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Heading {
        QString heading;
        int width = 100;
        Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    };

    // Gives the view its starting widths.
    void apply_widths(QTableView* view) const;
    // What a cell shows; empty outside the table.
    virtual QString cell_text(int row, int column) const = 0;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    RecordTableBase(std::vector<Heading> headings, QObject* parent);
    std::vector<Heading> headings_;
};

// A read-only table over typed records as the facade hands them: each column says its heading,
// its starting width, its alignment and how it writes a record's field. The records keep the
// store's order.
template <class T>
class RecordTableModel final : public RecordTableBase {
public:
    struct Column {
        QString heading;
        std::function<QString(const T&)> text;
        int width = 100;
        Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    };

    explicit RecordTableModel(std::vector<Column> columns, QObject* parent = nullptr)
        : RecordTableBase(headings_of(columns), parent) {
        for (auto& c : columns) texts_.push_back(std::move(c.text));
    }

    void set_rows(std::vector<T> rows) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    const std::vector<T>& rows() const { return rows_; }
    // nullptr outside the list.
    const T* row_at(int row) const {
        if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
        return &rows_[static_cast<size_t>(row)];
    }

    QString cell_text(int row, int column) const override {
        const T* r = row_at(row);
        if (!r || column < 0 || column >= static_cast<int>(texts_.size())) return {};
        return texts_[static_cast<size_t>(column)](*r);
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }

private:
    static std::vector<Heading> headings_of(const std::vector<Column>& columns) {
        std::vector<Heading> out;
        for (const auto& c : columns) out.push_back({c.heading, c.width, c.align});
        return out;
    }

    std::vector<std::function<QString(const T&)>> texts_;
    std::vector<T> rows_;
};

}  // namespace vendara::ui
