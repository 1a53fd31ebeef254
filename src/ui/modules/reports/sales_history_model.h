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

// The recorded sales a filter shows, newest first (or oldest first), without reading them all.
// Opening reads the first page and one sale more, so it costs the same on any history: while
// the list goes on past that page the row count is the page's, and the exact count arrives from
// a count by blocks of ids run off the GUI thread (set_blocks). Every page is read by key: from
// the page before it when that one was read, else from the key its block gives, so sales
// recorded meanwhile never shift a row and no page skips to its place with OFFSET. Only the last
// few pages read are kept, so a long history holds a bounded number of rows.
class SalesHistoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Codigo, Fecha, Cajero, TotalUsd, TotalBs, Metodo, ColumnCount };
    static constexpr int PAGE_SIZE = 100;
    static constexpr size_t MAX_PAGES = 12;

    SalesHistoryModel(DatabaseManager& db, QObject* parent = nullptr);

    static const QStringList& headings();
    // Reads the first page again and forgets the others and the count. Throws DbError when the
    // read fails.
    void reload();
    // Whether total() is the list's exact length; false while only "more than a page" is known.
    bool count_known() const { return known_; }
    // The list's count by blocks, read off the GUI thread for the upto_id and order of the last
    // reload: the rows past the first page appear. Counts of another reload are ignored.
    void set_blocks(const HistoryBlocks& blocks);
    // The list's order: by id, newest first unless oldest_first. Sorting by the code or the date
    // column sets it (and reloads); other columns are not sorted, see sort().
    bool oldest_first() const { return oldest_first_; }
    void set_oldest_first(bool oldest) { oldest_first_ = oldest; }
    // The columns a sort applies to: the code and the date, both in the order of the key.
    static bool sorts_by(int column) { return column == Codigo || column == Fecha; }
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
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

signals:
    // sort() turned the list around: the view counts and sums it again.
    void order_changed();

private:
    const Rows& page(int number) const;

    DatabaseManager& db_;
    HistoryFilter filter_;
    int64_t upto_ = 0;
    int64_t total_ = 0;
    bool known_ = true;
    bool oldest_first_ = false;
    std::optional<HistoryBlocks> blocks_;
    // Each page's first and last sale id in the list's order, once read: the keys its neighbours
    // continue from.
    mutable std::map<int, std::pair<int64_t, int64_t>> keys_;
    mutable std::map<int, Rows> pages_;
    mutable std::list<int> recent_;  // page numbers, most recently used first
    mutable int pages_read_ = 0;
};

}  // namespace vendara::ui
