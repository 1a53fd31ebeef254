#pragma once
#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

#include "repositories/config_repository.h"

namespace vendara::ui {

// True when a payment method counts as cash: its name contains "Efectivo", whatever the case
// and the accents ("EFECTIVO", "efectívo").
bool is_cash_method_name(const QString& name);

// Every payment method as the configuration lists it: id, name, whether a reference is asked
// for, whether it counts as cash, and its state.
class PaymentMethodModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Id, Metodo, Referencia, Efectivo, Estado, ColumnCount };

    explicit PaymentMethodModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    static const QStringList& headings();
    static int column_width(int column);
    // "OBLIGATORIO" or "OPCIONAL".
    static QString reference_text(const MetodoPago& m);

    void set_rows(std::vector<MetodoPago> rows);
    const std::vector<MetodoPago>& rows() const { return rows_; }
    const MetodoPago* row_at(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<MetodoPago> rows_;
};

}  // namespace vendara::ui
