/*
 * Builds the screen that lists liquor deposits and opens the windows that work on them. Refreshes
 * run through load_data, which queries the database with the search text and the switch and
 * refills the model. Typing, the switch and the search button trigger it, and the deposit and
 * dispatch windows receive it as a callback. The dispatch and history actions start from
 * selected_deposit, which copies the chosen record out of the model. The table can be sorted, so a
 * row number of the view is not one of the model, and selected_deposit and select_deposit convert
 * between the two.
 */
#include "modules/liquor_store/liquor_store_module.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "database_manager.h"
#include "modules/liquor_store/deposit_dialog.h"
#include "modules/liquor_store/dispatch_dialog.h"
#include "modules/liquor_store/dispatch_history_dialog.h"
#include "modules/liquor_store/liquor_tables.h"
#include "support/export_helper.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "widgets/dialogs.h"
#include "widgets/switch.h"
#include "support/text.h"

namespace vendara::ui {

namespace {
// A box width of 0 leaves the width to the layout, as with QSize(0, 40) for the deposit button;
// the height is fixed in either case.
QPushButton* make_button(QWidget* parent, const QString& text, int size, QSize box, const char* kind) {
    auto* b = new QPushButton(text, parent);
    b->setFont(Theme::font(size, true));
    if (box.width() > 0) b->setFixedWidth(box.width());
    b->setFixedHeight(box.height());
    b->setCursor(Qt::PointingHandCursor);
    // Qt makes push buttons inside a dialog auto-default, so that Enter presses them; turning it
    // off keeps Enter from setting off an action by accident.
    b->setAutoDefault(false);
    Theme::set_role(b, "btn", kind);
    return b;
}
}  // namespace

// The order matters here: signals are connected once the widgets they use exist, and load_data
// runs last because it reads the search field, the switch, the table and the model.
LiquorStoreModule::LiquorStoreModule(QWidget* parent, DatabaseManager& db) : QFrame(parent), db_(db) {
    // The style sheet in apply_colors selects by this name and by "liquorHeader" below; rename
    // either one here alone and its background colour is lost.
    setObjectName("liquorStoreModule");
    setAttribute(Qt::WA_StyledBackground);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* hwrap = new QWidget(this);
    auto* hw = new QVBoxLayout(hwrap);
    hw->setContentsMargins(20, 20, 20, 10);
    header_ = new QFrame(hwrap);
    auto* header = header_;
    header->setObjectName("liquorHeader");
    Theme::apply_card_style(header);
    auto* hh = new QHBoxLayout(header);
    hh->setContentsMargins(20, 12, 16, 12);
    auto* title = new QLabel("DEPÓSITO DE LICORES", header);
    title->setFont(Theme::font(22, true));
    Theme::set_role(title, "tone", "primary");
    hh->addWidget(title);
    hh->addSpacing(30);
    finished_ = new Switch("Ver Finalizados", header);
    finished_->setFont(Theme::font(11));
    finished_->set_progress_color(QColor(Theme::PRIMARY));
    hh->addWidget(finished_);
    hh->addStretch(1);
    deposit_btn_ = make_button(header, "+ REGISTRAR CONSUMO DE FACTURA", 12, QSize(0, 40), "success");
    hh->addWidget(deposit_btn_);
    hw->addWidget(header);
    v->addWidget(hwrap);

    auto* srow = new QWidget(this);
    auto* sh = new QHBoxLayout(srow);
    sh->setContentsMargins(20, 0, 20, 10);
    sh->setSpacing(10);
    search_ = new QLineEdit(srow);
    search_->setPlaceholderText("Buscar por Cliente, Licor o Número de Factura...");
    search_->setFont(Theme::font(13));
    search_->setFixedSize(500, Theme::INPUT_HEIGHT - 5);
    sh->addWidget(search_);
    search_btn_ = make_button(srow, "BUSCAR", 12, QSize(120, Theme::INPUT_HEIGHT - 5), "accent");
    search_btn_->setIcon(icons().icon("search", 16, "#ffffff"));
    sh->addWidget(search_btn_);
    sh->addStretch(1);
    v->addWidget(srow);

    auto* twrap = new QWidget(this);
    auto* tw = new QVBoxLayout(twrap);
    tw->setContentsMargins(20, 0, 20, 0);
    auto* card = new QFrame(twrap);
    Theme::apply_card_style(card);
    auto* cv = new QVBoxLayout(card);
    cv->setContentsMargins(1, 1, 1, 1);
    model_ = new DepositTableModel(deposit_columns(), this);
    table_ = make_rows_table(card, model_, 2);
    // Both names grow with the window, and a long one takes a second line instead of being cut.
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table_->setWordWrap(true);
    // From here on the table may show its rows in another order than model_ holds them, so use
    // source_row and view_index to cross over.
    make_sortable(table_);
    cv->addWidget(table_);
    tw->addWidget(card);
    v->addWidget(twrap, 1);

    auto* footer = new QWidget(this);
    auto* fh = new QHBoxLayout(footer);
    fh->setContentsMargins(20, 12, 20, 20);
    auto* export_btn = make_button(footer, "EXPORTAR", 12, QSize(140, 50), "outline");
    export_btn->setObjectName("listExport");
    fh->addWidget(export_btn);
    connect(export_btn, &QPushButton::clicked, this,
            [this] {
                // The export reads the model the view is showing, not model_ directly. The three
                // headings are spelled as in deposit_columns, so keep both places in step.
                export_list(this, *table_->model(), "Depósitos", "Depositos", {}, {"TOTAL", "ENTREGADO", "DISPONIBLE"});
            });
    fh->addStretch(1);
    history_btn_ = make_button(footer, "HISTORIAL DE DESPACHOS", 12, QSize(240, 50), "outline");
    history_btn_->setIcon(icons().icon("history", 18, Theme::ACCENT));
    fh->addWidget(history_btn_);
    fh->addSpacing(10);
    dispatch_btn_ = make_button(footer, "PROCESAR ENTREGA / DESPACHO", 14, QSize(300, 50), "primary");
    fh->addWidget(dispatch_btn_);
    v->addWidget(footer);

    apply_colors();
    connect(Theme::notifier(), &ThemeNotifier::changed, this, &LiquorStoreModule::apply_colors);
    connect(finished_, &Switch::toggled, this, &LiquorStoreModule::load_data);
    // Each change of the text runs a new query, so the button beside the field only repeats the
    // current search.
    connect(search_, &QLineEdit::textChanged, this, &LiquorStoreModule::load_data);
    connect(search_btn_, &QPushButton::clicked, this, &LiquorStoreModule::load_data);
    connect(deposit_btn_, &QPushButton::clicked, this, [this] { open_deposit_window(); });
    connect(dispatch_btn_, &QPushButton::clicked, this, [this] { on_dispatch(); });
    connect(history_btn_, &QPushButton::clicked, this, [this] { open_history(); });
    // The press that begins a double click has already selected the row, so on_dispatch finds it
    // through selected_deposit.
    connect(table_, &QTableView::doubleClicked, this, [this] { on_dispatch(); });

    load_data();
}

// The frame's own background and the header card's, taken again when the mode changes.
void LiquorStoreModule::apply_colors() {
    setStyleSheet(QString("QFrame#liquorStoreModule { background-color: %1; }"
                          " QFrame#liquorHeader { background-color: %2; }")
                      .arg(Theme::BG_ACCENT, Theme::BG_SECONDARY));
    finished_->set_progress_color(QColor(Theme::PRIMARY));
}

void LiquorStoreModule::load_data() {
    // The selection is remembered by id, because a row number may mean another deposit after the
    // refill. If the new list lacks that id, select_deposit finds nothing and returns false.
    std::optional<int64_t> keep;
    if (auto d = selected_deposit()) keep = d->id;
    std::vector<LiquorDeposit> rows;
    // When the query throws, rows is still empty, so after the message the list is emptied instead
    // of showing results that no longer match the search.
    try {
        rows = db_.get_liquor_deposits(search_->text().trimmed().toStdString(), finished_->isChecked());
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", qs(e.what()));
    }
    model_->set_rows(std::move(rows));
    if (keep) select_deposit(*keep);
}

// Searches the model in its own order, then translates the hit for the view. With ids 7, 9 and 4
// in the model, 9 is found at model row 1, and view_index gives the row where the sorted table
// shows it. An unknown id returns false and leaves the selection alone.
bool LiquorStoreModule::select_deposit(int64_t deposito_id) {
    for (int r = 0; r < model_->rowCount(); ++r) {
        if (model_->row_at(r)->id != deposito_id) continue;
        QModelIndex idx = view_index(table_, model_->index(r, 0));
        // The Rows flag is needed because selectedRows, which selected_deposit relies on, reports
        // only rows selected across their whole width.
        table_->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        table_->scrollTo(idx);
        return true;
    }
    return false;
}

// Returns a copy, so a caller can keep using the deposit after load_data has replaced the model's
// rows.
std::optional<LiquorDeposit> LiquorStoreModule::selected_deposit() const {
    const QModelIndexList picked = table_->selectionModel()->selectedRows();
    if (picked.isEmpty()) return std::nullopt;
    const LiquorDeposit* r = model_->row_at(source_row(table_, picked.front().row()));
    if (!r) return std::nullopt;
    return *r;
}

DispatchDialog* LiquorStoreModule::on_dispatch() {
    auto d = selected_deposit();
    if (!d) {
        dialogs().warning(this, "Selección vacía", "Por favor, seleccione una cuenta de consumo de la lista.");
        return nullptr;
    }
    // Quantities are doubles, and subtraction can leave a trace: 1.0 - 0.7 - 0.3 gives about
    // 5.6e-17, not 0. The margin treats such a remainder as nothing left.
    if (d->disponible <= 1e-9) {
        dialogs().info(this, "Finalizado", "Esta cuenta ya no tiene cantidad disponible para despachar.");
        return nullptr;
    }
    // show() returns at once, so the caller gets the window while it is still open; the list is
    // reloaded later, when the window runs the callback.
    auto* w = new DispatchDialog(this, db_, *d, [this] { load_data(); });
    w->show();
    return w;
}

DepositDialog* LiquorStoreModule::open_deposit_window() {
    auto* w = new DepositDialog(this, db_, [this] { load_data(); });
    w->show();
    return w;
}

// Unlike on_dispatch, an empty selection is not refused: id stays unset and the scope text speaks
// of all accounts, naming the dialog's LIMIT of 500.
DispatchHistoryDialog* LiquorStoreModule::open_history() {
    auto d = selected_deposit();
    // The three texts go in through a single arg call, so a "%2" inside a client's name is not
    // taken for a placeholder. A deposit without a ticket leaves the place after "factura" blank.
    QString scope = d ? QString("%1 — %2 (factura %3)")
                            .arg(qs(d->cliente), qs(d->producto), qs(d->ticket.value_or("")))
                      : QString("Todas las cuentas de consumo (últimos %1 despachos)").arg(DispatchHistoryDialog::LIMIT);
    std::optional<int64_t> id;
    if (d) id = d->id;
    auto* w = new DispatchHistoryDialog(this, db_, id, scope);
    w->show();
    return w;
}

}  // namespace vendara::ui
