/*
 * Presents a migration as a table, one row per database table, with totals for the whole run.
 * set_tables() takes each new snapshot and notifies the views, data() derives texts and fractions
 * from it, and the delegate asks for the fraction to draw its bar. Throughout, a remote_rows of
 * zero or more marks a finished table and a negative one a table still pending.
 */
#include "modules/config/migration_model.h"

#include <QColor>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include "theme/theme.h"

namespace vendara::ui {

namespace {
QString count_text(int64_t n) { return QLocale(QLocale::Spanish, QLocale::Venezuela).toString(qlonglong(n)); }

// A finished table is 1.0 even when it had no rows; a pending one without rows is 0.0, which also
// avoids dividing by zero. With 50 of 200 rows copied the result is 0.25, and a copied count above
// the local one is held at 1.0.
double fraction(const MigrationTable& t) {
    if (t.remote_rows >= 0) return 1.0;
    if (t.local_rows <= 0) return 0.0;
    return std::min(1.0, double(t.copied) / double(t.local_rows));
}
}  // namespace

void MigrationModel::set_tables(const std::vector<MigrationTable>& tables) {
    // Only a different number of tables resets the model. During a run the count stays the same
    // and the cells are just refreshed, so the view keeps its selection and scroll position.
    if (tables.size() != tables_.size()) {
        beginResetModel();
        tables_ = tables;
        endResetModel();
        return;
    }
    tables_ = tables;
    if (!tables_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

int64_t MigrationModel::copied_rows() const {
    int64_t n = 0;
    // A finished table counts in full and a pending one at most its local rows, so the sum cannot
    // pass total_rows(). One finished table of 100 rows and another at 30 of 50 give 130 of 150.
    for (const auto& t : tables_) n += t.remote_rows >= 0 ? t.local_rows : std::min(t.copied, t.local_rows);
    return n;
}

int64_t MigrationModel::total_rows() const {
    int64_t n = 0;
    for (const auto& t : tables_) n += t.local_rows;
    return n;
}

int MigrationModel::done_tables() const {
    int n = 0;
    for (const auto& t : tables_) n += t.remote_rows >= 0 ? 1 : 0;
    return n;
}

int MigrationModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(tables_.size());
}

int MigrationModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant MigrationModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const MigrationTable& t = tables_[index.row()];
    if (role == FractionRole) return fraction(t);
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
            case Tabla: return QString::fromStdString(t.table);
            // Truncated, not rounded: 199 of 200 rows shows 99 %, and 100 % appears only when the
            // fraction reaches 1.0.
            case Progreso: return QString("%1 %").arg(int(fraction(t) * 100));
            case Locales: return count_text(t.local_rows);
            // The dash means "not known yet", to tell it apart from a real count of zero.
            case Nuevas: return t.remote_rows >= 0 || t.copied > 0 ? count_text(t.inserted) : QString("—");
            case Servidor: return t.remote_rows >= 0 ? count_text(t.remote_rows) : QString("—");
        }
    }
    if (role == Qt::TextAlignmentRole)
        return index.column() == Tabla ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant MigrationModel::headerData(int section, Qt::Orientation orientation, int role) const {
    static const char* h[] = {"TABLA", "PROGRESO", "FILAS LOCALES", "NUEVAS EN SERVIDOR", "TOTAL EN SERVIDOR"};
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) return {};
    if (role == Qt::DisplayRole) return QString(h[section]);
    if (role == Qt::TextAlignmentRole)
        return section == Tabla ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

void ProgressBarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (index.column() != MigrationModel::Progreso) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    double f = index.data(MigrationModel::FractionRole).toDouble();
    // A bar 16 pixels high, centred, with 8 pixels free at each side: in a row of 40 the top moves
    // down 12 and the bottom up 12.
    QRectF track = QRectF(option.rect).adjusted(8, option.rect.height() / 2.0 - 8, -8, -(option.rect.height() / 2.0 - 8));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(Theme::BORDER));
    painter->drawRoundedRect(track, 6, 6);
    if (f > 0) {
        QRectF fill = track;
        // Twice the corner radius is the least width that keeps the rounded ends: 1 % of a 200
        // pixel track would be 2 pixels and is drawn as 12.
        fill.setWidth(std::max(12.0, track.width() * f));
        painter->setBrush(QColor(f >= 1.0 ? Theme::SUCCESS : Theme::PRIMARY));
        painter->drawRoundedRect(fill, 6, 6);
    }
    // The figure sits in the middle of the bar: white once the fill reaches it.
    painter->setPen(f >= 0.5 ? QColor("#ffffff") : QColor(Theme::TEXT_PRIMARY));
    painter->setFont(Theme::font(11, true));
    painter->drawText(track, Qt::AlignCenter, index.data().toString());
    painter->restore();
}

}  // namespace vendara::ui
