/*
 * Builds the receivables screen: debtors on the left, one client's open receivables and actions on
 * the right, the two portfolio figures on top. load_data fills the debtor cache in clients_ and
 * both figures; a click on a card goes through select_client, which stores selected_ and has
 * show_client_detail read that client's receivables. Payment, history and statement work from
 * selected_, so they have nothing to act on until a client is chosen. A payment also needs an open
 * cash session, and once accepted it runs load_data and then select_client, so the cache is fresh
 * before the detail is drawn from it.
 */
#include "modules/accounts_receivable/accounts_receivable_module.h"
#include "modules/accounts_receivable/receivables_reports.h"

#include <algorithm>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <set>

#include "auth.h"
#include "database_manager.h"
#include "modules/accounts_receivable/client_debt_model.h"
#include "modules/accounts_receivable/receivables_model.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "util/clock.h"
#include "util/money.h"
#include "support/export_helper.h"
#include "widgets/dialogs.h"
#include "widgets/labels.h"
#include "widgets/toast.h"

namespace vendara::ui {

namespace {

// Adds a fixed-size card to `into` and returns just its amount label, which load_data rewrites;
// the zero amount given here stands only until then. The card is a child of `parent`, so the
// caller keeps no pointer to it.
QLabel* kpi_card(QWidget* parent, QHBoxLayout* into, const QString& title, const QString& icon, const QString& color) {
    auto* card = new QFrame(parent);
    Theme::apply_card_style(card);
    card->setFixedSize(180, 70);
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(12, 8, 12, 8);
    h->setSpacing(10);
    h->addWidget(make_icon_label(icon, 32, color, card));
    auto* col = new QVBoxLayout;
    col->setSpacing(0);
    col->addWidget(make_label(title, 11, false, "secondary", card));
    QLabel* value = make_label("$0.00", 16, true, "text", card);
    col->addWidget(value);
    h->addLayout(col, 1);
    into->addWidget(card);
    return value;
}

}  // namespace

// Builds the widget tree once, connects it and only then loads the data. db and auth are kept as
// references, so both must outlive the module.
AccountsReceivableModule::AccountsReceivableModule(QWidget* parent, DatabaseManager& db, AuthSystem& auth)
    : QFrame(parent), db_(db), auth_(auth) {
    setObjectName("cxcModule");
    setAttribute(Qt::WA_StyledBackground);
    Theme::set_role(this, "card", "page");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 1);

    // Top bar.
    auto* top = new QWidget(this);
    auto* th = new QHBoxLayout(top);
    th->setContentsMargins(20, 20, 20, 10);
    th->setSpacing(0);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(make_label("Cuentas por Cobrar", 24, true, "primary", top));
    titles->addWidget(make_label("Gestión de Cartera y Créditos", 13, false, "secondary", top));
    th->addLayout(titles);
    th->addSpacing(30);
    due_btn_ = new QPushButton("Vencen Hoy", top);
    due_btn_->setFixedSize(120, 32);
    due_btn_->setFont(Theme::font(11, true));
    due_btn_->setCursor(Qt::PointingHandCursor);
    due_btn_->setStyleSheet(QString("QPushButton { background-color: %1; color: black; border: none; border-radius: "
                                    "8px; } QPushButton:hover { background-color: %2; }")
                                .arg(Theme::WARNING, Theme::WARNING_HOVER));
    th->addWidget(due_btn_, 0, Qt::AlignVCenter);
    th->addSpacing(10);
    auto* ageing_btn = new QPushButton("Antigüedad", top);
    ageing_btn->setFixedSize(120, 32);
    ageing_btn->setFont(Theme::font(11, true));
    ageing_btn->setCursor(Qt::PointingHandCursor);
    Theme::set_role(ageing_btn, "btn", "primary");
    th->addWidget(ageing_btn, 0, Qt::AlignVCenter);
    // The ageing window reads its own figures for the whole portfolio, so it needs no selected
    // client.
    connect(ageing_btn, &QPushButton::clicked, this, [this] { open_ageing_window(this, db_); });
    th->addStretch(1);
    overdue_value_ = kpi_card(top, th, "Vencido", "circle-alert", Theme::DANGER);
    th->addSpacing(10);
    total_value_ = kpi_card(top, th, "Total Cartera", "wallet", Theme::PRIMARY);
    grid->addWidget(top, 0, 0);

    // Main area: the client list (1) and the detail (2).
    auto* main = new QWidget(this);
    auto* mh = new QHBoxLayout(main);
    mh->setContentsMargins(20, 0, 20, 20);
    mh->setSpacing(15);

    auto* left = new QFrame(main);
    Theme::apply_card_style(left);
    auto* lv = new QVBoxLayout(left);
    lv->setContentsMargins(12, 12, 12, 12);
    lv->setSpacing(10);
    auto* bar = new QFrame(left);
    bar->setObjectName("cxcSearch");
    bar->setFixedHeight(50);
    bar->setStyleSheet(QString("QFrame#cxcSearch { background-color: %1; border-radius: 25px; border: none; }")
                           .arg(Theme::BG_PRIMARY));
    auto* bh = new QHBoxLayout(bar);
    bh->setContentsMargins(18, 0, 18, 0);
    bh->addWidget(make_icon_label("search", 18, Theme::TEXT_SECONDARY, bar));
    search_ = new QLineEdit(bar);
    search_->setPlaceholderText("Buscar cliente...");
    search_->setFont(Theme::font(14));
    search_->setFrame(false);
    search_->setStyleSheet("QLineEdit { background: transparent; border: none; }");
    bh->addWidget(search_, 1);
    lv->addWidget(bar);
    clients_ = new ClientDebtModel(this);
    list_ = new QListView(left);
    list_->setModel(clients_);
    list_->setItemDelegate(new ClientCardDelegate(list_));
    // Without tracking, a widget gets mouse moves only while a button is held; the cards are
    // highlighted under a free pointer.
    list_->setMouseTracking(true);
    list_->setCursor(Qt::PointingHandCursor);
    list_->setFrameShape(QFrame::NoFrame);
    // Holds because ClientCardDelegate::sizeHint gives the same size for every row. If cards ever
    // vary in height this has to go, since the view then may measure one item and use it for all.
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setStyleSheet("QListView { background: transparent; border: none; outline: 0; }");
    lv->addWidget(list_, 1);
    mh->addWidget(left, 1);

    auto* right = new QFrame(main);
    Theme::apply_card_style(right);
    auto* rv = new QVBoxLayout(right);
    rv->setContentsMargins(20, 20, 20, 20);
    right_ = new QStackedWidget(right);
    auto* none = make_label("Seleccione un cliente para ver detalles", 16, false, "muted", right_);
    none->setAlignment(Qt::AlignCenter);
    // show_client_detail turns the pages by number: 0 is this hint and 1 is the detail, so the
    // order of the two addWidget calls on right_ matters.
    right_->addWidget(none);
    auto* detail = new QWidget(right_);
    auto* dv = new QVBoxLayout(detail);
    dv->setContentsMargins(0, 0, 0, 0);
    dv->setSpacing(8);
    client_name_ = make_label("", 20, true, "primary", detail);
    client_info_ = make_label("", 12, false, "secondary", detail);
    dv->addWidget(client_name_);
    dv->addWidget(client_info_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    abono_btn_ = new QPushButton("Registrar Abono", detail);
    abono_btn_->setFont(Theme::font(13, true));
    abono_btn_->setIcon(icons().icon("circle-dollar-sign", 18, "white"));
    abono_btn_->setFixedHeight(38);
    abono_btn_->setCursor(Qt::PointingHandCursor);
    Theme::set_role(abono_btn_, "btn", "success");
    history_btn_ = new QPushButton("Historial Pagos", detail);
    history_btn_->setFont(Theme::font(13));
    history_btn_->setIcon(icons().icon("history", 18, Theme::TEXT_PRIMARY));
    history_btn_->setFixedHeight(38);
    history_btn_->setCursor(Qt::PointingHandCursor);
    // The first arg call fills %1 and %2 together; each later one takes the lowest number still
    // open, so the radius lands in %3 and the hover colour in %4. The other plain buttons reuse
    // this sheet, so a change here reaches them too.
    history_btn_->setStyleSheet(QString("QPushButton { background-color: %1; color: %2; border: none; border-radius: "
                                        "%3px; padding: 4px 12px; } QPushButton:hover { background-color: %4; }")
                                    .arg(Theme::BG_ACCENT, Theme::TEXT_PRIMARY)
                                    .arg(Theme::INPUT_CORNER_RADIUS)
                                    .arg(Theme::BORDER));
    buttons->addWidget(abono_btn_);
    buttons->addWidget(history_btn_);
    auto* statement_btn = new QPushButton("Estado de Cuenta", detail);
    statement_btn->setFont(Theme::font(13));
    statement_btn->setFixedHeight(38);
    statement_btn->setCursor(Qt::PointingHandCursor);
    statement_btn->setStyleSheet(history_btn_->styleSheet());
    buttons->addWidget(statement_btn);
    connect(statement_btn, &QPushButton::clicked, this, [this] {
        // selected_ is an optional and must hold a value before it is dereferenced.
        if (selected_) export_client_statement(this, db_, *selected_);
    });
    auto* export_btn = new QPushButton("Exportar", detail);
    export_btn->setObjectName("listExport");
    export_btn->setFont(Theme::font(13));
    export_btn->setFixedHeight(38);
    export_btn->setCursor(Qt::PointingHandCursor);
    export_btn->setStyleSheet(history_btn_->styleSheet());
    buttons->addWidget(export_btn);
    // The table is asked for its model at the click, so the export gets whatever model the view
    // has at that time. simplified() trims the name and reduces runs of blanks to one, so " Casa
    // Sol " ends the file name as Casa_Sol.
    connect(export_btn, &QPushButton::clicked, this, [this] {
        export_list(this, *table_->model(), "Cuentas por Cobrar", "Cuentas_por_cobrar_" + client_name_->text().simplified().replace(' ', '_'));
    });
    buttons->addStretch(1);
    dv->addSpacing(4);
    dv->addLayout(buttons);
    dv->addSpacing(4);
    receivables_ = new ReceivablesModel(this);
    table_ = new QTableView(detail);
    table_->setModel(receivables_);
    Theme::style_table(table_);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // These widths are a starting point. Factura gives up its own and stretches over what the
    // others leave, and the loop further down only widens: Saldo starts at 130, so a heading that
    // needs 145 raises it to 145, while one that needs 90 changes nothing.
    for (int c = 0; c < ReceivablesModel::ColumnCount; ++c) table_->setColumnWidth(c, ReceivablesModel::column_width(c));
    table_->horizontalHeader()->setSectionResizeMode(ReceivablesModel::Factura, QHeaderView::Stretch);
    table_->horizontalHeader()->setMinimumSectionSize(50);
    // Once the table can be sorted, a row number on screen need not be the row in receivables_,
    // which is why on_registrar_abono goes through source_row.
    make_sortable(table_);
    // Each fixed column at least as wide as its heading in this font, sort arrow included, so
    // "Saldo Pendiente" reads whole at 1366 px; the invoice column gives up the room.
    for (int c = 0; c < ReceivablesModel::ColumnCount; ++c)
        if (c != ReceivablesModel::Factura)
            table_->setColumnWidth(c, std::max(table_->columnWidth(c), table_->horizontalHeader()->sectionSizeHint(c)));
    dv->addWidget(table_, 1);
    right_->addWidget(detail);
    rv->addWidget(right_);
    mh->addWidget(right, 2);
    grid->addWidget(main, 1, 0);

    // Typing narrows the clients already in memory; no keystroke reads the database.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) { clients_->filter(t); });
    // The clicked row counts among the clients now shown, not in the cache, so it is resolved
    // through shown(), which gives nullptr for a row outside the list.
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
        if (const ClientDebt* c = clients_->shown(i.row())) select_client(c->id);
    });
    connect(due_btn_, &QPushButton::clicked, this, &AccountsReceivableModule::on_due_today);
    connect(abono_btn_, &QPushButton::clicked, this, [this] { on_registrar_abono(); });
    connect(history_btn_, &QPushButton::clicked, this, [this] { on_historial_pagos(); });

    // Comes last because it writes both figures, clears the search box and resets the client
    // model, all of which must exist by now.
    load_data();
}

// Gives 0 when nobody is logged in. The id decides whose cash session is looked up and is handed
// to the payment window.
int64_t AccountsReceivableModule::user_id() const { return auth_.current_user ? auth_.current_user->id : 0; }

// Uses one reading of the debts for both the total and the list, so the two agree; the overdue
// figure comes from a query of its own. selected_ stays as it is and the detail is not redrawn, so
// a caller that needs the detail current must call select_client afterwards.
void AccountsReceivableModule::load_data() {
    const Rows debts = db_.get_client_debts();
    double total = 0;
    // The sum covers every debtor read, whatever the search had narrowed the list to: debts of
    // 120.50 and 79.50 make 200.00.
    for (const Row& r : debts) total += r["deuda"].as_double();
    total_value_->setText(money_text(total));
    overdue_value_->setText(money_text(db_.get_overdue_total()));
    clients_->set_rows(debts);
    // set_rows already shows all clients. With signals on, clearing a box that holds text would
    // emit textChanged, and filter() would reset the model a second time.
    search_->blockSignals(true);
    search_->clear();
    search_->blockSignals(false);
}

void AccountsReceivableModule::select_client(int64_t cliente_id) {
    // Stored before anything is drawn, because show_client_detail takes the client from selected_
    // and not from an argument.
    selected_ = cliente_id;
    // row_of looks only among the clients shown, so one hidden by the search or by "Vencen Hoy"
    // gives -1: no card is highlighted, yet the detail is still drawn. setCurrentIndex does not
    // emit clicked, so this does not call back into select_client.
    int row = clients_->row_of(cliente_id);
    if (row >= 0) list_->setCurrentIndex(clients_->index(row));
    else list_->clearSelection();
    show_client_detail();
}

void AccountsReceivableModule::show_client_detail() {
    if (!selected_) {
        right_->setCurrentIndex(0);
        return;
    }
    // The whole cache is searched, not just the rows shown, so a filter cannot blank the heading.
    // If the id is not in the cache, c stays null, the name is left empty and the debt is written
    // as zero.
    const ClientDebt* c = nullptr;
    for (const ClientDebt& d : clients_->cache())
        if (d.id == *selected_) c = &d;
    client_name_->setText(c ? c->nombre : QString());
    client_info_->setText("RIF/Doc: " + (c ? c->doc : QString()) +
                          " | Cartera Pendiente: " + money_text(c ? c->deuda : 0.0));
    // Read from the database on each call, so a payment just stored shows up. The date goes along
    // because the model compares each due date with it to colour the row.
    receivables_->set_rows(db_.get_open_receivables(*selected_), qs(today_ymd()));
    right_->setCurrentIndex(1);
}

void AccountsReceivableModule::on_due_today() {
    const std::vector<int64_t> ids = db_.get_clients_due_today();
    // Returning here leaves the list as it was; show_only with an empty set would blank it.
    if (ids.empty()) {
        dialogs().info(this, "Vencimientos Hoy", "No hay deudas que venzan el día de hoy.");
        return;
    }
    // This replaces whatever the search had left, and the next edit of the search box replaces
    // this in turn, because both start from the whole cache.
    clients_->show_only(std::set<int64_t>(ids.begin(), ids.end()));
    show_toast(this, QString("Se encontraron %1 clientes con vencimientos hoy.").arg(ids.size()), "info");
}

// Opens the payment window for one receivable and returns without waiting for it; nullptr means
// that no window was opened. The checks run from client to receivable to the operator's cash
// session, and each one stops before the window is built.
AbonoDialog* AccountsReceivableModule::on_registrar_abono() {
    if (!selected_) return nullptr;
    int row = -1;
    // Selected rows are numbered as the table displays them, and source_row turns that into a row
    // of receivables_. If sorting brings the model's row 1 to the top, the view reports 0 and the
    // payment must still go to row 1.
    const auto chosen = table_->selectionModel()->selectedRows();
    if (!chosen.isEmpty()) row = source_row(table_, chosen.first().row());
    else if (receivables_->rowCount() == 0) {
        dialogs().warning(this, "Info", "Este cliente no tiene deudas pendientes.");
        return nullptr;
    } else row = 0;
    // With nothing selected the row is 0, the first in the model's own order however the table is
    // sorted. row_at gives nullptr for a row out of range, which ends the method instead of
    // charging another receivable.
    const Row* r = receivables_->row_at(row);
    if (!r) return nullptr;

    // The lookup can throw or can find no session. The two cases get different messages, and
    // neither goes on to the payment window, which needs the session's id.
    std::optional<CajaSesionRow> caja;
    try {
        caja = db_.get_caja_abierta(user_id());
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", qs(e.what()));
        return nullptr;
    }
    if (!caja) {
        dialogs().error(this, "Caja Cerrada", "Debe abrir caja antes de recibir dinero.");
        return nullptr;
    }
    // The balance is passed twice: as a number from the row and as the very text the table shows,
    // so both places write it alike.
    const QString saldo_text = receivables_->data(receivables_->index(row, ReceivablesModel::Saldo)).toString();
    // One payment window is tracked at a time. deleteLater waits for the event loop, so a dialog
    // still busy with a signal is not destroyed under it, and the QPointer turns null by itself
    // when its dialog goes.
    if (abono_) abono_->deleteLater();
    abono_ = new AbonoDialog(this, db_, (*r)["cuenta_id"].as_int(), qs((*r)["venta_codigo"].as_text()),
                             (*r)["cuenta_saldo"].as_double(), saldo_text, user_id(), caja->sesion_id);
    // Copied, so the refresh returns to the client who paid even if selected_ has changed by then.
    const int64_t client = *selected_;
    // Runs only when the dialog is accepted, so a cancelled payment refreshes nothing. Without a
    // settings source the drawer step is left out, and the message and the refresh still follow.
    connect(abono_, &QDialog::accepted, this, [this, client] {
        // The cash goes into the drawer: it opens as the payment is told (never before it is stored).
        if (abono_ && abono_->cash_taken() && settings_)
            pulse_drawer_for_cash(this, printing::receipt_printer_settings_from_json(settings_()));
        dialogs().info(this, "Éxito", "Pago registrado");
        // The order matters: load_data renews the cache and resets the list, which drops its
        // selection; select_client then restores it and draws the detail. The other way round, the
        // heading would keep the debt from before the payment.
        load_data();
        select_client(client);
    });
    // open() shows the dialog window-modal and returns at once, so the outcome is handled in the
    // accepted handler above.
    abono_->open();
    return abono_;
}

// Builds a new window on each call from a fresh reading of the payments. The window deletes itself
// on closing, so the returned pointer is good only until then; nullptr follows a message that no
// client is chosen, that no payments exist.
QDialog* AccountsReceivableModule::on_historial_pagos() {
    if (!selected_) {
        dialogs().warning(this, "Atención", "Seleccione un cliente primero.");
        return nullptr;
    }
    const Rows pagos = db_.get_client_payments(*selected_);
    if (pagos.empty()) {
        dialogs().info(this, "Información", "No se encontraron pagos registrados para este cliente.");
        return nullptr;
    }
    auto* dlg = new QDialog(this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setObjectName("paymentsHistory");
    dlg->setWindowTitle("Historial de Pagos - " + client_name_->text());
    // Wider than the four columns it once had: the method, its currency, the amount in it and
    // the bank reference say how each payment came.
    dlg->resize(900, 400);
    Theme::center_window(dlg, 900, 400);
    auto* v = new QVBoxLayout(dlg);
    v->setContentsMargins(20, 15, 20, 15);
    auto* title = make_label("HISTORIAL DE PAGOS", 18, true, "primary", dlg);
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(title);
    auto* model = new QStandardItemModel(0, 8, dlg);
    model->setHorizontalHeaderLabels(
        {"Fecha", "Referencia/Factura", "Monto", "Tipo", "Método", "Moneda", "Monto en moneda", "Referencia"});
    auto text = [](const Value& x) { return x.is_null() ? QString() : qs(x.as_text()); };
    for (const Row& p : pagos) {
        // A payment with no currency counts as USD, and one with no amount in its currency falls
        // back to pago_monto: with both null, a payment of 20 is listed as USD with 20 in both
        // amount columns.
        const QString moneda = p["pago_moneda"].is_null() ? QString("USD") : qs(p["pago_moneda"].as_text());
        const double en_moneda = p["pago_monto_moneda"].is_null() ? p["pago_monto"].as_double()
                                                                  : p["pago_monto_moneda"].as_double();
        QList<QStandardItem*> items;
        // The items follow the order of the headings. A new column means changing the headings,
        // the model's 8, the width list and the loop over it together.
        items << new QStandardItem(qs(p["pago_fecha"].as_text())) << new QStandardItem(qs(p["venta_codigo"].as_text()))
              << new QStandardItem(money_text(p["pago_monto"].as_double())) << new QStandardItem(qs(p["tipo"].as_text()))
              << new QStandardItem(text(p["pago_metodo"])) << new QStandardItem(moneda)
              << new QStandardItem(moneda == "VES" ? "Bs " + qs(format_currency(en_moneda, false)) : money_text(en_moneda))
              << new QStandardItem(text(p["pago_referencia"]));
        for (auto* i : items) {
            i->setTextAlignment(Qt::AlignCenter);
            i->setEditable(false);
        }
        model->appendRow(items);
    }
    auto* view = new QTableView(dlg);
    view->setModel(model);
    Theme::style_table(view);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // These add up to 840, within the 860 that the side margins leave of a 900 px window; the last
    // column stretches over any remainder.
    const int widths[] = {140, 150, 90, 60, 120, 60, 120, 100};
    for (int c = 0; c < 8; ++c) view->setColumnWidth(c, widths[c]);
    view->horizontalHeader()->setStretchLastSection(true);
    view->setFocusPolicy(Qt::NoFocus);
    make_sortable(view);
    v->addWidget(view, 1);
    auto* close = new QPushButton("Cerrar", dlg);
    close->setFixedSize(140, 36);
    close->setFont(Theme::font(13, true));
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(history_btn_->styleSheet());
    auto* export_pays = new QPushButton("Exportar", dlg);
    export_pays->setObjectName("listExport");
    export_pays->setFixedSize(140, 36);
    export_pays->setFont(Theme::font(13, true));
    export_pays->setCursor(Qt::PointingHandCursor);
    export_pays->setStyleSheet(history_btn_->styleSheet());
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(export_pays);
    bottom->addWidget(close);
    bottom->addStretch(1);
    v->addLayout(bottom);
    // Taken now and captured by value, so the file name keeps this window's client whatever the
    // label says later.
    const QString who = client_name_->text().simplified().replace(' ', '_');
    // dlg is the context object, so the connection ends with it and the captured pointers are not
    // used after the window is gone.
    connect(export_pays, &QPushButton::clicked, dlg,
            [dlg, view, who] { export_list(dlg, *view->model(), "Pagos", "Pagos_" + who); });
    connect(close, &QPushButton::clicked, dlg, &QDialog::close);
    dlg->open();
    return dlg;
}

}  // namespace vendara::ui
