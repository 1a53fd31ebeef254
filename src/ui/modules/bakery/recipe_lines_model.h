#pragma once
#include <QAbstractTableModel>
#include <vector>

#include "services/recipe_costing.h"

namespace vendara::ui {

// The ingredient lines on screen as a table: ingredient, quantity with its unit, unit cost,
// subtotal and a remove column. A line whose ingredient left the catalogue says so in the
// danger colour and shows no cost.
class RecipeLinesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Nombre, Cantidad, CostoUnit, Subtotal, Quitar, ColumnCount };

    explicit RecipeLinesModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    static int column_width(int column);
    void set_lines(std::vector<InsumoLinea> lines);
    void append(InsumoLinea line);
    void remove(int row);
    const std::vector<InsumoLinea>& lines() const { return lines_; }

    QString cell_text(int row, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<InsumoLinea> lines_;
};

}  // namespace vendara::ui
