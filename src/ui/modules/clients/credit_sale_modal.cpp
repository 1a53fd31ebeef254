/*
 * Wraps a ClientManager in Select mode in a dialog, and holds the helpers for a sale's client text
 * and credit check. A confirmed row travels from the list to finish_selection(), which passes it
 * on and closes the dialog. client_text() and client_id_from_text() are a pair: the second reads
 * the id back from what the first writes.
 */
#include "modules/clients/credit_sale_modal.h"

#include <QLabel>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "database_manager.h"
#include "modules/clients/client_manager.h"
#include "theme/theme.h"
#include "widgets/dialogs.h"

namespace vendara::ui {

// The dialog is attached to the top-level window of `parent`, not to `parent` itself; a null
// parent is accepted.
CreditSaleModal::CreditSaleModal(QWidget* parent, DatabaseManager& db,
                                 std::function<void(const ClientListRow&)> on_client_selected)
    : QDialog(parent ? parent->window() : nullptr), on_client_selected_(std::move(on_client_selected)) {
    setWindowTitle("Selección de Cliente - Vendara POS");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* header = new QFrame(this);
    Theme::set_role(header, "card", "panel");
    header->setFixedHeight(70);
    auto* hh = new QHBoxLayout(header);
    hh->setContentsMargins(30, 0, 30, 0);
    auto* title = new QLabel("Asignar Cliente a la Venta", header);
    title->setFont(Theme::font(22, true));
    Theme::set_role(title, "tone", "primary");
    hh->addWidget(title);
    hh->addStretch(1);
    v->addWidget(header);

    auto* body = new QWidget(this);
    auto* bv = new QVBoxLayout(body);
    bv->setContentsMargins(20, 20, 20, 20);
    manager_ = new ClientManager(body, db, ClientManager::Mode::Select,
                                 [this](const ClientListRow& row) { finish_selection(row); });
    bv->addWidget(manager_);
    v->addWidget(body, 1);

    Theme::center_window(this, 900, 650);
}

CreditSaleModal* CreditSaleModal::open_modal(QWidget* parent, DatabaseManager& db,
                                             std::function<void(const ClientListRow&)> on_client_selected) {
    auto* modal = new CreditSaleModal(parent, db, std::move(on_client_selected));
    modal->setAttribute(Qt::WA_DeleteOnClose);
    modal->open();
    return modal;
}

// The callback runs first, then the signal, and the dialog closes last, so receivers run while it
// is still open.
void CreditSaleModal::finish_selection(const ClientListRow& row) {
    if (on_client_selected_) on_client_selected_(row);
    emit client_selected(row);
    accept();
}

QString client_text(const ClientListRow& row) {
    return QString::number(row.cliente_id) + " - " + QString::fromStdString(row.cliente_nombre);
}

// "12 - Ana" gives 12, and "12 - Ana - Sur" does too, as only the first separator counts. A text
// without a separator, or with nothing before it, gives none.
std::optional<int64_t> client_id_from_text(const QString& text) {
    int sep = text.indexOf(" - ");
    if (sep <= 0) return std::nullopt;
    bool ok = false;
    qlonglong id = text.left(sep).trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return static_cast<int64_t>(id);
}

// An exception from the check counts as a refusal: an error is shown and the result is false, so
// the sale goes on only after an explicit approval.
bool check_client_credit(QWidget* parent, DatabaseManager& db, int64_t cliente_id, double total) {
    Result r;
    try {
        r = db.verify_credit_limit(cliente_id, total);
    } catch (const std::exception&) {
        dialogs().error(parent, "Error", "Selección de cliente inválida");
        return false;
    }
    if (r.ok) return true;
    dialogs().warning(parent, "Crédito Denegado", QString::fromStdString(r.message));
    return false;
}

}  // namespace vendara::ui
