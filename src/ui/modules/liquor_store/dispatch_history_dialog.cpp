/*
 * Lists past hand-overs, newest state read once while the dialog is being built; nothing reloads
 * it afterwards. The rows go into the model first, and their count then decides whether the table
 * or the "nothing yet" label is visible and whether exporting is possible. Sorting and exporting
 * work on the view.
 */
#include "modules/liquor_store/dispatch_history_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "database_manager.h"
#include "modules/liquor_store/liquor_tables.h"
#include "support/export_helper.h"
#include "theme/theme.h"
#include "widgets/dialogs.h"

namespace vendara::ui {

DispatchHistoryDialog::DispatchHistoryDialog(QWidget* parent, DatabaseManager& db,
                                             std::optional<int64_t> deposito_id, const QString& scope)
    : QDialog(parent) {
    setWindowTitle("Historial de Despachos");
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(20, 20, 20, 20);
    v->setSpacing(8);
    auto* title = new QLabel("Historial de Despachos", this);
    title->setFont(Theme::font(20, true));
    Theme::set_role(title, "tone", "primary");
    v->addWidget(title);
    auto* sub = new QLabel(scope, this);
    sub->setFont(Theme::font(12));
    sub->setWordWrap(true);
    Theme::set_role(sub, "tone", "secondary");
    v->addWidget(sub);
    auto* card = new QFrame(this);
    Theme::apply_card_style(card);
    auto* cv = new QVBoxLayout(card);
    cv->setContentsMargins(1, 1, 1, 1);
    model_ = new DispatchTableModel(dispatch_columns(), this);
    view_ = make_rows_table(card, model_, 2);
    make_sortable(view_);
    cv->addWidget(view_);
    empty_ = new QLabel("Todavía no se ha despachado nada.", card);
    empty_->setFont(Theme::font(13));
    empty_->setAlignment(Qt::AlignCenter);
    Theme::set_role(empty_, "tone", "muted");
    cv->addWidget(empty_);
    v->addWidget(card, 1);
    try {
        // LIMIT caps how many rows are asked for, so the list and its export hold at most what
        // this call returned.
        model_->set_rows(db.get_liquor_dispatches(deposito_id, LIMIT));
    } catch (const std::exception& e) {
        // After a failed query the dialog still opens; with no rows loaded it takes the same path
        // as an empty history.
        dialogs().error(this, "Error", QString::fromStdString(e.what()));
    }
    // Has to come after set_rows. The two conditions are opposites, so exactly one of label and
    // table takes up the card.
    empty_->setVisible(model_->rowCount() == 0);
    view_->setVisible(model_->rowCount() > 0);
    auto* export_btn = new QPushButton("Exportar", this);
    export_btn->setObjectName("listExport");
    export_btn->setFont(Theme::font(12, true));
    export_btn->setFixedSize(140, 38);
    export_btn->setCursor(Qt::PointingHandCursor);
    Theme::set_role(export_btn, "btn", "outline");
    // Decided once, which is enough because the rows don't change while the dialog is open.
    export_btn->setEnabled(model_->rowCount() > 0);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(export_btn);
    v->addLayout(bottom);
    connect(export_btn, &QPushButton::clicked, this,
            [this] { export_list(this, *view_->model(), "Despachos", "Despachos", {}, {"CANTIDAD"}); });
    Theme::center_window(this, 900, 560);
}

}  // namespace vendara::ui
