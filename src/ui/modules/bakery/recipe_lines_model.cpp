/*
 * Holds the working list of recipe lines and presents it to a table view. Changes go through
 * set_lines, append and remove, which wrap each change in the notifications Qt needs to keep its
 * views in step. For display, the view calls data, which takes the words from cell_text and adds
 * colour, font and alignment by column and by whether the ingredient was deleted.
 */
#include "modules/bakery/recipe_lines_model.h"

#include <QColor>
#include <QFont>

#include "theme/theme.h"
#include "util/money.h"
#include "util/pynum.h"
#include "support/text.h"

namespace vendara::ui {

namespace {
}  // namespace

int RecipeLinesModel::column_width(int column) {
    // The widths follow the order of the Column enum, so a column that is added or moved needs its
    // width changed here too.
    static const int widths[ColumnCount] = {180, 110, 100, 100, 36};
    return column >= 0 && column < ColumnCount ? widths[column] : 100;
}

void RecipeLinesModel::set_lines(std::vector<InsumoLinea> lines) {
    beginResetModel();
    lines_ = std::move(lines);
    endResetModel();
}

void RecipeLinesModel::append(InsumoLinea line) {
    // The new row's number is the size before the push. beginInsertRows has to announce it while
    // the vector is still unchanged.
    const int row = static_cast<int>(lines_.size());
    beginInsertRows(QModelIndex(), row, row);
    lines_.push_back(std::move(line));
    endInsertRows();
}

void RecipeLinesModel::remove(int row) {
    // beginRemoveRows must not be given a row that doesn't exist, and erase past the end is
    // undefined, so a bad row is ignored here.
    if (row < 0 || row >= static_cast<int>(lines_.size())) return;
    beginRemoveRows(QModelIndex(), row, row);
    lines_.erase(lines_.begin() + row);
    endRemoveRows();
}

QString RecipeLinesModel::cell_text(int row, int column) const {
    if (row < 0 || row >= static_cast<int>(lines_.size())) return {};
    const InsumoLinea& l = lines_[static_cast<size_t>(row)];
    switch (column) {
        case Nombre:
            return l.eliminado ? QString("Insumo eliminado del catálogo (id %1)").arg(l.id) : qs(l.nombre);
        // The unit is left out for a deleted ingredient; the quantity remains, as it belongs to
        // the recipe line.
        case Cantidad: return l.eliminado ? qs(pynum(l.cantidad)) : qs(pynum(l.cantidad)) + " " + qs(l.unidad);
        case CostoUnit: return l.eliminado ? QString("—") : qs(format_currency(l.costo_unit));
        case Subtotal: return l.eliminado ? QString("—") : qs(format_currency(line_subtotal(l)));
        case Quitar: return QString::fromUtf8("✕");
        default: return {};
    }
}

int RecipeLinesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

int RecipeLinesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant RecipeLinesModel::data(const QModelIndex& index, int role) const {
    // The row is checked here because the line is read below for each role, before cell_text makes
    // its own check.
    if (!index.isValid() || index.row() >= static_cast<int>(lines_.size())) return {};
    const InsumoLinea& l = lines_[static_cast<size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole: return cell_text(index.row(), index.column());
        case Qt::ToolTipRole:
            // The remove column is tested first, so its tip also appears on lines whose ingredient
            // was deleted.
            if (index.column() == Quitar) return QString("Quitar de la receta");
            if (l.eliminado) return QString("Este insumo ya no existe en el catálogo: quítelo y guarde la receta.");
            return cell_text(index.row(), index.column());
        case Qt::TextAlignmentRole:
            // The casts give both branches the one type int, which QVariant can hold directly.
            return index.column() == Nombre ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter);
        case Qt::ForegroundRole:
            // The danger colour for a deleted ingredient comes before the column colours, so the
            // whole line stands out.
            if (l.eliminado || index.column() == Quitar) return QColor(Theme::DANGER);
            if (index.column() == Cantidad || index.column() == CostoUnit) return QColor(Theme::TEXT_SECONDARY);
            return QColor(Theme::TEXT_PRIMARY);
        case Qt::FontRole:
            return Theme::font(index.column() == Quitar ? 14 : 11,
                               index.column() == Subtotal || index.column() == Quitar || l.eliminado);
        default: return {};
    }
}

QVariant RecipeLinesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    static const QStringList h = {"Ingrediente / Insumo", "Cantidad", "Costo Unit.", "Subtotal", ""};
    // value returns an empty string for a section outside the list, where indexing would be out of
    // bounds.
    if (role == Qt::DisplayRole) return h.value(section);
    if (role == Qt::TextAlignmentRole)
        return section == Nombre ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter);
    return {};
}

}  // namespace vendara::ui
