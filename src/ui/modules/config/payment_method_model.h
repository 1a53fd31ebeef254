#pragma once
#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

#include "records/payment_method.h"

namespace vendara::ui {

// Every payment method as the configuration lists it: id, name, the currency it is paid in,
// whether a reference is asked for, whether it counts as cash (the core's one rule), and its state.
class PaymentMethodModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Id, Metodo, Moneda, Referencia, Efectivo, Estado, ColumnCount };

    explicit PaymentMethodModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    static const QStringList& headings();
    static int column_width(int column);
    // "OBLIGATORIO" or "OPCIONAL".
    static QString reference_text(const MetodoPago& m);
    // "DÓLARES" or "BOLÍVARES".
    static QString currency_text(const MetodoPago& m);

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
