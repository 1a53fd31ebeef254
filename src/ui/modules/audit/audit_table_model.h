#pragma once
#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

#include "records/audit.h"

namespace vendara::ui {

// The audit trail as the "Auditoría" view lists it, newest first.
class AuditTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Fecha, Usuario, Accion, Objeto, Cambio, Resultado, Aprobador, Motivo, Terminal, ColumnCount };
    explicit AuditTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    static const QStringList& headings();
    // What an action reads as in the view ("Anular ventas", "Inicio de sesión fallido").
    static QString action_label(const std::string& accion);
    void set_rows(std::vector<AuditEntry> rows);
    const std::vector<AuditEntry>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<AuditEntry> rows_;
};

}  // namespace vendara::ui
