/*
 * Puts a line of a client's sale on deposit in three steps that depend on each other.
 * choose_client sets the client and lists the pending lines, load_item copies one line into the
 * form and remembers its product and sold quantity, and confirm checks the input and stores the
 * deposit. The ids travel in cliente_id_ and producto_id_, not in the visible fields, so text in
 * the form alone is not enough to confirm. The constructor only builds the widgets, fills the
 * client list and connects these steps.
 */
#include "modules/liquor_store/deposit_dialog.h"

#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "database_manager.h"
#include "modules/liquor_store/liquor_tables.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "util/pynum.h"
#include "widgets/amount_text.h"
#include "widgets/dialogs.h"
#include "widgets/text_label.h"
#include "support/text.h"

namespace vendara::ui {

namespace {
QLabel* label(QWidget* parent, const QString& text, int size, bool bold, const QString& tone = "text") {
    return make_text_label(parent, text, size, bold, tone);
}
}  // namespace

DepositDialog::DepositDialog(QWidget* parent, DatabaseManager& db, std::function<void()> on_done)
    : QDialog(parent), db_(db), on_done_(std::move(on_done)) {
    setWindowTitle("Cargar Consumo desde Factura");
    setModal(true);
    // The dialog frees itself when closed, so it has to be created with new and not used after
    // closing.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);

    // ---- left: the deposit's details
    auto* lwrap = new QWidget(this);
    auto* lw = new QVBoxLayout(lwrap);
    lw->setContentsMargins(20, 20, 20, 20);
    auto* form = new QFrame(lwrap);
    Theme::apply_card_style(form);
    auto* fv = new QVBoxLayout(form);
    fv->setContentsMargins(40, 20, 30, 24);
    fv->setSpacing(6);
    fv->addWidget(label(form, "Detalle del Depósito", 18, true, "primary"));
    fv->addSpacing(10);
    // Adds a caption and its input to the form and returns the input. It captures local variables
    // by reference, so it may only be used inside this constructor.
    auto field = [&](const QString& caption, bool read_only) {
        fv->addWidget(label(form, caption, 11, true));
        auto* e = new QLineEdit(form);
        e->setFixedHeight(Theme::INPUT_HEIGHT - 5);
        e->setMaximumWidth(380);
        e->setFont(Theme::font(13));
        e->setReadOnly(read_only);
        fv->addWidget(e);
        fv->addSpacing(6);
        return e;
    };
    // Product and reference are read-only because they come from the loaded line; quantity and
    // notes stay open to the user.
    product_ = field("Producto Seleccionado:", true);
    quantity_ = field("Cantidad a Guardar:", false);
    reference_ = field("Referencia de Factura:", true);
    notes_ = field("Notas adicionales:", false);
    fv->addStretch(1);
    confirm_ = new QPushButton("CONFIRMAR INGRESO", form);
    confirm_->setFont(Theme::font(14, true));
    confirm_->setFixedSize(300, 50);
    // Keeps Enter in one of the fields from pressing this button, so a deposit is registered only
    // by a deliberate click.
    confirm_->setAutoDefault(false);
    confirm_->setCursor(Qt::PointingHandCursor);
    Theme::set_role(confirm_, "btn", "success");
    fv->addWidget(confirm_, 0, Qt::AlignHCenter);
    lw->addWidget(form);
    // The form needs the width of its fields; the pending lines get the rest, so product names
    // and sale codes are read whole.
    lwrap->setFixedWidth(470);
    h->addWidget(lwrap);

    // ---- right: the client's pending lines
    auto* rwrap = new QWidget(this);
    auto* rw = new QVBoxLayout(rwrap);
    rw->setContentsMargins(20, 20, 20, 20);
    auto* panel = new QFrame(rwrap);
    Theme::set_role(panel, "card", "accent");
    auto* pv = new QVBoxLayout(panel);
    pv->setContentsMargins(18, 18, 18, 18);
    pv->setSpacing(10);
    pv->addWidget(label(panel, "1. BUSCAR FACTURA DEL CLIENTE", 14, true, "primary"));
    clients_ = new QComboBox(panel);
    clients_->setEditable(true);
    // Typed text serves to search and is not added to the list as a new client.
    clients_->setInsertPolicy(QComboBox::NoInsert);
    // As tall as the form's fields beside it.
    clients_->setMinimumWidth(300);
    clients_->setFixedHeight(Theme::INPUT_HEIGHT - 5);
    clients_->setFont(Theme::font(12));
    // If the clients can't be read, the error is shown and the dialog still opens, with the
    // entries added so far.
    try {
        for (const auto& c : db_.get_clients())
            clients_->addItem(QString("%1 - %2").arg(c.cliente_id).arg(qs(c.cliente_nombre)));
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", qs(e.what()));
    }
    // Adding the first entry to an empty combo box selects it. Clearing that afterwards leaves no
    // client chosen and lets the placeholder show.
    clients_->setCurrentIndex(-1);
    clients_->lineEdit()->setPlaceholderText("Escriba nombre del cliente...");
    // Matches typed text anywhere in the entry, so a client is found by a surname or by the id as
    // well as by the beginning.
    clients_->completer()->setFilterMode(Qt::MatchContains);
    clients_->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    clients_->completer()->setCompletionMode(QCompleter::PopupCompletion);
    pv->addWidget(clients_);
    pv->addWidget(label(panel, "Items de licores comprados no entregados:", 10, false, "secondary"));
    pending_ = new PendingTableModel(pending_columns(), this);
    pending_view_ = make_rows_table(panel, pending_, 1);
    pv->addWidget(pending_view_, 1);
    limit_hint_ = label(panel, QString("Se muestran las %1 líneas más recientes de este cliente.").arg(PENDING_LIMIT), 10,
                        false, "warning");
    // Stays hidden until choose_client finds that the list has reached the limit.
    limit_hint_->hide();
    pv->addWidget(limit_hint_);
    auto* hint_row = new QHBoxLayout();
    auto* hint_icon = new QLabel(panel);
    hint_icon->setPixmap(icons().pixmap("mouse-pointer-click", 14, Theme::ACCENT));
    hint_row->addWidget(hint_icon);
    auto* hint = label(panel, "Doble clic para cargar el item al formulario", 10, false, "info");
    QFont f = hint->font();
    f.setItalic(true);
    hint->setFont(f);
    hint_row->addWidget(hint, 1);
    pv->addLayout(hint_row);
    rw->addWidget(panel);
    h->addWidget(rwrap, 1);

    // activated fires on a choice made by the user, not when code changes the index. The entry's
    // text is passed on because choose_client reads the id from it.
    connect(clients_, &QComboBox::activated, this, [this](int i) { choose_client(clients_->itemText(i)); });
    connect(pending_view_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { load_item(i.row()); });
    connect(confirm_, &QPushButton::clicked, this, &DepositDialog::confirm);
    Theme::center_window(this, 1100, 700);
}

void DepositDialog::choose_client(const QString& entry) {
    // Emptied before the entry is read, so the lines of the previous client don't remain under an
    // entry that can't be used.
    pending_->set_rows({});
    limit_hint_->hide();
    bool ok = false;
    // Takes what stands before the first " - ": "12 - Ana - Centro" gives 12, so a name with a
    // dash does no harm. Text without a leading number, such as "Ana", fails the conversion and
    // loads nothing.
    int64_t id = entry.section(" - ", 0, 0).trimmed().toLongLong(&ok);
    if (!ok) return;
    cliente_id_ = id;
    std::vector<LiquorPendingItem> rows = db_.get_client_pending_items(id, PENDING_LIMIT);
    // Has to be read before the rows are moved into the model on the next line. With a limit of
    // 200, 200 rows show the hint and 199 do not.
    limit_hint_->setVisible(rows.size() >= static_cast<size_t>(PENDING_LIMIT));
    pending_->set_rows(std::move(rows));
}

void DepositDialog::load_item(int row) {
    // A row the model doesn't have gives a null pointer, and the form stays as it was.
    const LiquorPendingItem* r = pending_->row_at(row);
    if (!r) return;
    producto_id_ = r->id;
    // Kept as the upper bound that confirm checks against. The quantity field starts with the same
    // amount, and the user may lower it.
    sold_ = r->cantidad;
    const QString code = qs(r->factura);
    product_->setText(qs(r->nombre));
    quantity_->setText(qs(pynum(sold_)));
    reference_->setText(code);
    notes_->setText("Depósito automático desde factura " + code);
    // Shows long texts from their beginning; setText leaves the cursor at the end, which would
    // scroll the start out of view.
    for (QLineEdit* e : {product_, quantity_, reference_, notes_}) e->setCursorPosition(0);
}

void DepositDialog::confirm() {
    // Both ids are needed: choosing a client sets only the first, loading a line sets the second.
    if (!producto_id_ || !cliente_id_) {
        dialogs().warning(this, "Error", "Debe cargar un item de la lista de facturas pendientes.");
        return;
    }
    auto q = parse_amount_text(quantity_->text());
    if (!q || *q <= 0) {
        dialogs().error(this, "Error", "Cantidad inválida.");
        return;
    }
    // The small margin absorbs floating-point rounding, so the full sold quantity passes. With 2
    // sold, 2 is accepted and 2.001 is refused.
    if (*q > sold_ + 1e-9) {
        dialogs().error(this, "Error",
                        QString("La cantidad a guardar no puede ser mayor a la vendida en la factura (%1).")
                            .arg(qs(pynum(sold_))));
        return;
    }
    const std::string code = reference_->text().toStdString();
    Result r = db_.add_liquor_deposit(*cliente_id_, *producto_id_, *q,
                                      code.empty() ? std::nullopt : std::optional<std::string>(code),
                                      notes_->text().toStdString());
    // On a refusal the dialog stays open with its fields untouched, so the user can correct them
    // and try again.
    if (!r.ok) {
        dialogs().error(this, "Error", qs(r.message));
        return;
    }
    dialogs().info(this, "Éxito", "El producto ha sido ingresado al depósito de licorería.");
    if (on_done_) on_done_();
    // Closing comes last because it also schedules the dialog's deletion; the callback still runs
    // on a live object.
    close();
}

}  // namespace vendara::ui
