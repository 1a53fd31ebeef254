/*
 * Feeds the sales table page by page, so that a long history is never held whole. reload() fixes
 * the newest sale id as a ceiling and reads the first page; set_blocks() later brings the full
 * count and the keys for jumping ahead. As the view asks for cells, data() goes through row_at()
 * to page(), which serves a cached page or reads one by sale id. keys_ remembers the first and
 * last id of the pages read, even after a page is evicted, so a neighbour can start from them. A
 * change of order starts again with reload().
 */
#include "modules/reports/sales_history_model.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <algorithm>

#include "database_manager.h"
#include "theme/theme.h"
#include "widgets/labels.h"

namespace vendara::ui {

SalesHistoryModel::SalesHistoryModel(DatabaseManager& db, QObject* parent) : QAbstractTableModel(parent), db_(db) {}

const QStringList& SalesHistoryModel::headings() {
    static const QStringList h = {"CÓDIGO VENTA", "FECHA Y HORA", "CAJERO", "TOTAL USD", "TOTAL BS", "MÉTODO"};
    return h;
}

void SalesHistoryModel::reload() {
    beginResetModel();
    pages_.clear();
    recent_.clear();
    keys_.clear();
    blocks_.reset();
    pages_read_ = 0;
    total_ = 0;
    known_ = true;
    try {
        // Sales recorded after this point have higher ids and stay out until the next reload, so
        // rows do not shift between pages while the user scrolls.
        upto_ = db_.newest_sale_id();
        if (upto_ > 0) {
            // The first page and one sale more: whether a second page exists, not how many follow.
            HistoryCursor c;
            c.upto_id = upto_;
            c.oldest_first = oldest_first_;
            c.from_id = oldest_first_ ? 0 : upto_;
            Rows first = db_.get_sales_history(filter_, c, PAGE_SIZE + 1);
            ++pages_read_;
            // If PAGE_SIZE were 100, 101 rows back would mean more follow: the extra one is
            // dropped and the table shows 100 rows until set_blocks() gives the real count.
            known_ = static_cast<int64_t>(first.size()) <= PAGE_SIZE;
            if (!known_) first.pop_back();
            total_ = static_cast<int64_t>(first.size());
            if (!first.empty()) {
                // The keys are taken before `first` is moved into pages_ below.
                keys_[0] = {first.front()["venta_id"].as_int(), first.back()["venta_id"].as_int()};
                recent_.push_front(0);
                pages_.emplace(0, std::move(first));
            }
        }
    } catch (...) {
        // Leaves an empty model and closes the reset before rethrowing; otherwise attached views
        // would stay in the middle of a reset.
        pages_.clear();
        recent_.clear();
        keys_.clear();
        total_ = 0;
        endResetModel();
        throw;
    }
    endResetModel();
}

void SalesHistoryModel::set_blocks(const HistoryBlocks& blocks) {
    // A count made for another ceiling or direction belongs to an earlier load. Blocks counted up
    // to sale 900 are ignored once upto_ is 905.
    if (blocks.upto_id != upto_ || blocks.oldest_first != oldest_first_) return;
    blocks_ = blocks;
    known_ = true;
    if (blocks.shown == total_) return;
    if (blocks.shown > total_) {
        // The last row is inclusive: going from 100 rows to 250 inserts 100 to 249. Inserting
        // instead of resetting keeps the view's scroll position and selection.
        beginInsertRows({}, static_cast<int>(total_), static_cast<int>(std::min<int64_t>(blocks.shown, INT32_MAX) - 1));
        total_ = blocks.shown;
        endInsertRows();
        return;
    }
    // Fewer than the first page showed: sales voided meanwhile left the list. The pages read go.
    beginResetModel();
    pages_.clear();
    recent_.clear();
    keys_.clear();
    total_ = blocks.shown;
    endResetModel();
}

void SalesHistoryModel::sort(int column, Qt::SortOrder order) {
    // Only the key orders the whole history: any other column would mean sorting every sale the
    // filter shows for each page read. Those columns keep the list as it is.
    if (!sorts_by(column)) return;
    const bool oldest = order == Qt::AscendingOrder;
    if (oldest == oldest_first_) return;
    oldest_first_ = oldest;
    try {
        reload();
    } catch (const std::exception& e) {
        db_.logger.error(std::string("Error al leer el historial de ventas: ") + e.what());
    }
    // Sent even when the reload failed, because the direction has changed by then. The reload also
    // discarded the blocks counted for the old direction.
    emit order_changed();
}

const Rows& SalesHistoryModel::page(int number) const {
    auto it = pages_.find(number);
    if (it != pages_.end()) {
        // Keeps recent_ in order of use, latest first, so that eviction takes the page unused for
        // longest.
        recent_.remove(number);
        recent_.push_front(number);
        return it->second;
    }
    Rows rows;
    try {
        const int64_t first_row = static_cast<int64_t>(number) * PAGE_SIZE;
        // The last page may be short: with pages of 100 and 250 rows, page 2 starts at row 200 and
        // asks for 50.
        const int64_t size = std::min<int64_t>(PAGE_SIZE, total_ - first_row);
        HistoryCursor c;
        c.upto_id = upto_;
        c.oldest_first = oldest_first_;
        // From the page before it when that one is known, else from the key its block gives;
        // the next page's key, when known, closes it.
        const auto before = keys_.find(number - 1), after = keys_.find(number + 1);
        if (before != keys_.end()) {
            // Starts one id past the end of the page before: if that ended at sale 401, newest
            // first goes on from 400 and oldest first from 402. Gaps in the ids do no harm, as
            // this is a bound and not a row number.
            c.from_id = oldest_first_ ? before->second.second + 1 : before->second.second - 1;
        } else if (number == 0) {
            c.from_id = oldest_first_ ? 0 : upto_;
        } else if (blocks_) {
            c.from_id = db_.get_sales_history_key_at(filter_, *blocks_, first_row);
        }
        if (after != keys_.end()) c.stop_id = after->second.first;
        // With no start key, from neither a neighbour nor the blocks, nothing is queried and the
        // page is cached empty.
        if (size > 0 && c.from_id) rows = db_.get_sales_history(filter_, c, size);
        if (!rows.empty())
            keys_[number] = {rows.front()["venta_id"].as_int(), rows.back()["venta_id"].as_int()};
    } catch (const std::exception& e) {
        // A failed page stays empty until the next reload; the view shows blank rows.
        db_.logger.error(std::string("Error al leer el historial de ventas: ") + e.what());
    }
    ++pages_read_;
    // Makes room before inserting. Only the rows go; the page's entry in keys_ stays.
    if (pages_.size() >= MAX_PAGES && !recent_.empty()) {
        pages_.erase(recent_.back());
        recent_.pop_back();
    }
    recent_.push_front(number);
    return pages_.emplace(number, std::move(rows)).first->second;
}

std::optional<Row> SalesHistoryModel::row_at(int row) const {
    if (row < 0 || row >= total_) return std::nullopt;
    const Rows& p = page(row / PAGE_SIZE);
    size_t i = static_cast<size_t>(row % PAGE_SIZE);
    // A page can hold fewer rows than total_ promises, for instance after a failed read. Such a
    // row has no data and its cells stay blank.
    if (i >= p.size()) return std::nullopt;
    // Returned as a copy, since the next call to page() may evict the page this row lives in.
    return p[i];
}

int SalesHistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(std::min<int64_t>(total_, INT32_MAX));
}

int SalesHistoryModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

bool SalesHistoryModel::is_voided(const Row& r) {
    // A missing column or a null state counts as not voided.
    return r.has("venta_estado") && !r["venta_estado"].is_null() && r["venta_estado"].as_text() == "anulada";
}

QString SalesHistoryModel::void_text(const Row& r) {
    if (!is_voided(r)) return {};
    const QString motivo = r.has("venta_anulacion_motivo") && !r["venta_anulacion_motivo"].is_null()
                               ? qs(r["venta_anulacion_motivo"].as_text())
                               : QString();
    return motivo.isEmpty() ? QString("ANULADA") : "ANULADA: " + motivo;
}

QString SalesHistoryModel::cell_text(const Row& r, int column) {
    switch (column) {
        case Codigo:
            // A voided sale stays listed, marked with its reason beside the code.
            return is_voided(r) ? qs(r["venta_codigo"].as_text()) + " · " + void_text(r) : qs(r["venta_codigo"].as_text());
        case Fecha: return qs(r["fecha_completa"].as_text());
        case Cajero: return qs(r["usuario_nombre"].as_text());
        case TotalUsd: return money_text(r["venta_total"].as_double());
        case TotalBs: return money_text(r["total_bs"].as_double(), false);
        // The methods it was paid with, as the store joined them from its tenders.
        case Metodo: return qs(r.has("metodo") ? r["metodo"].as_text() : r["venta_tipo"].as_text());
        default: return {};
    }
}

QVariant SalesHistoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    // Other roles leave before row_at(), so they cannot set off a page read.
    if (role != Qt::DisplayRole && role != Qt::FontRole && role != Qt::ForegroundRole && role != Qt::ToolTipRole)
        return {};
    std::optional<Row> r = row_at(index.row());
    if (!r) return {};
    if (role == Qt::DisplayRole) return cell_text(*r, index.column());
    if (!is_voided(*r)) return {};
    // A voided sale: its figures struck through, the whole row in the danger colour.
    if (role == Qt::ToolTipRole) return void_text(*r);
    if (role == Qt::ForegroundRole) return QBrush(QColor(Theme::DANGER));
    // The code cell also carries the void reason, so it is not struck through and stays readable.
    if (index.column() == Codigo) return {};
    QFont f;
    f.setStrikeOut(true);
    return f;
}

QVariant SalesHistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) return {};
    if (role == Qt::DisplayRole) return headings()[section];
    if (role == Qt::ToolTipRole)
        return sorts_by(section) ? QString("Clic: de la más reciente a la más antigua, o al revés")
                                 : QString("El historial se ordena por fecha; use los filtros para buscar montos, "
                                           "cajeros o métodos");
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    return {};
}

}  // namespace vendara::ui
