#pragma once
#include <QDialog>
#include <optional>

#include "modules/liquor_store/liquor_tables.h"

class QLabel;
class QTableView;

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

// "Historial de Despachos": every hand-over, newest first, of one deposit or of all (the newest
// LIMIT), with its date, client, product, quantity and sale.
class DispatchHistoryDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int LIMIT = 500;
    DispatchHistoryDialog(QWidget* parent, DatabaseManager& db, std::optional<int64_t> deposito_id,
                          const QString& scope);
    DispatchTableModel* model() const { return model_; }
    QTableView* view() const { return view_; }
    QLabel* empty_label() const { return empty_; }

private:
    DispatchTableModel* model_;
    QTableView* view_;
    QLabel* empty_;
};

}  // namespace vendara::ui
