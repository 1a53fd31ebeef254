#pragma once
#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <set>
#include <vector>

#include "db/value.h"

namespace vendara::ui {

// One client who owes money, as the receivables view lists it.
struct ClientDebt {
    int64_t id = 0;
    QString nombre;
    QString doc;
    double deuda = 0.0;
};

// The clients with open debt (the view's cache, largest debt first) and the ones now shown: all,
// those whose name or document contains a search text (letter case and accents ignored), or a
// given set of ids.
class ClientDebtModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { IdRole = Qt::UserRole + 1, DebtRole, DocRole };
    using QAbstractListModel::QAbstractListModel;

    // From get_client_debts rows (id, nombre, doc, deuda); shows them all.
    void set_rows(const Rows& rows);
    const std::vector<ClientDebt>& cache() const { return all_; }
    void filter(const QString& text);
    void show_only(const std::set<int64_t>& ids);
    // The client shown at `row`, or nullptr.
    const ClientDebt* shown(int row) const;
    // Row of a client among those shown, or -1.
    int row_of(int64_t id) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::vector<ClientDebt> all_;
    std::vector<size_t> shown_;  // indexes into all_
};

// Paints a client card: the name over "Deuda: {money}" in red; the selected card on BG_PRIMARY
// with a PRIMARY border, a card under the pointer on BG_PRIMARY.
class ClientCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace vendara::ui
