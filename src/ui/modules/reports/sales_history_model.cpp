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
    pages_read_ = 0;
    try {
        upto_ = db_.newest_sale_id();
        total_ = db_.count_sales_history(filter_, upto_);
    } catch (...) {
        total_ = 0;
        endResetModel();
        throw;
    }
    endResetModel();
}

const Rows& SalesHistoryModel::page(int number) const {
    auto it = pages_.find(number);
    if (it != pages_.end()) {
        recent_.remove(number);
        recent_.push_front(number);
        return it->second;
    }
    Rows rows;
    try {
        const int64_t first_row = static_cast<int64_t>(number) * PAGE_SIZE;
        const int64_t size = std::min<int64_t>(PAGE_SIZE, total_ - first_row);
        HistoryCursor c;
        c.upto_id = upto_;
        const auto older = keys_.find(number - 1), newer = keys_.find(number + 1);
        if (number == 0) {
        } else if (older != keys_.end()) {
            c.before_id = older->second.second;
        } else if (newer != keys_.end()) {
            c.after_id = newer->second.first;
        } else if (first_row + size >= total_) {
            c.from_oldest = true;
        } else if (first_row <= total_ - first_row - size) {
            c.offset = first_row;
        } else {
            c.from_oldest = true;
            c.offset = total_ - first_row - size;
        }
        if (size > 0) rows = db_.get_sales_history(filter_, c, size);
        if (!rows.empty())
            keys_[number] = {rows.front()["venta_id"].as_int(), rows.back()["venta_id"].as_int()};
    } catch (const std::exception& e) {
        // A failed page stays empty until the next reload; the view shows blank rows.
        db_.logger.error(std::string("Error al leer el historial de ventas: ") + e.what());
    }
    ++pages_read_;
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
    if (i >= p.size()) return std::nullopt;
    return p[i];
}

int SalesHistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(std::min<int64_t>(total_, INT32_MAX));
}

int SalesHistoryModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

bool SalesHistoryModel::is_voided(const Row& r) {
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
    if (role != Qt::DisplayRole && role != Qt::FontRole && role != Qt::ForegroundRole && role != Qt::ToolTipRole)
        return {};
    std::optional<Row> r = row_at(index.row());
    if (!r) return {};
    if (role == Qt::DisplayRole) return cell_text(*r, index.column());
    if (!is_voided(*r)) return {};
    // A voided sale: its figures struck through, the whole row in the danger colour.
    if (role == Qt::ToolTipRole) return void_text(*r);
    if (role == Qt::ForegroundRole) return QBrush(QColor(Theme::DANGER));
    if (index.column() == Codigo) return {};
    QFont f;
    f.setStrikeOut(true);
    return f;
}

QVariant SalesHistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) return {};
    if (role == Qt::DisplayRole) return headings()[section];
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    return {};
}

}  // namespace vendara::ui
