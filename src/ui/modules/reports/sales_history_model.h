#pragma once
#include <QAbstractTableModel>
#include <QStringList>
#include <list>
#include <map>
#include <optional>

#include "db/value.h"
#include "records/report.h"

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

// The recorded sales a filter shows, newest first, without reading them all: the row count comes
// from one count under the newest sale id at the reload, and rows are read a page at a time when
// the view first asks for them. A page next to one already read continues from its key, so
// scrolling reads by key and sales recorded meanwhile never shift a row; the first and last
// pages are read from their ends, and only a jump into the middle skips rows from the nearer
// end. Only the last few pages read are kept, so a long history holds a bounded number of rows.
class SalesHistoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Codigo, Fecha, Cajero, TotalUsd, TotalBs, Metodo, ColumnCount };
    static constexpr int PAGE_SIZE = 100;
    static constexpr size_t MAX_PAGES = 12;

    SalesHistoryModel(DatabaseManager& db, QObject* parent = nullptr);

    static const QStringList& headings();
    // Counts the sales again and forgets every page. Throws DbError when the count fails.
    void reload();
    // The filter the next reload() applies.
    void set_filter(const HistoryFilter& f) { filter_ = f; }
    const HistoryFilter& filter() const { return filter_; }
    // The newest sale id the rows were counted under.
    int64_t upto_id() const { return upto_; }
    int64_t total() const { return total_; }
    // The sale shown at `row` (venta_id and the history columns), reading its page if needed.
    std::optional<Row> row_at(int row) const;
    // Pages read from the database since the last reload (for measurements and tests).
    int pages_read() const { return pages_read_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static QString cell_text(const Row& row, int column);
    // The row is of a voided sale (venta_estado 'anulada').
    static bool is_voided(const Row& row);
    // "ANULADA: {motivo}" for a voided sale; empty otherwise.
    static QString void_text(const Row& row);

private:
    const Rows& page(int number) const;

    DatabaseManager& db_;
    HistoryFilter filter_;
    int64_t upto_ = 0;
    int64_t total_ = 0;
    // Each page's newest and oldest sale id, once read: the keys its neighbours continue from.
    mutable std::map<int, std::pair<int64_t, int64_t>> keys_;
    mutable std::map<int, Rows> pages_;
    mutable std::list<int> recent_;  // page numbers, most recently used first
    mutable int pages_read_ = 0;
};

}  // namespace vendara::ui
