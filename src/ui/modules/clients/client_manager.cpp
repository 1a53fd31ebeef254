/*
 * Builds one list widget with two uses, told apart by the mode given to the constructor:
 * maintaining clients, or picking one for the caller. The search text goes to the database, the
 * rows that come back replace those in the model, and the selection is carried over by client id
 * because row numbers do not survive a reload. Confirming, deleting and editing all start from the
 * selected row and stop when there is none. The form reports a save through a signal, which
 * reloads the list and selects the saved client.
 */
#include "modules/clients/client_manager.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

#include "database_manager.h"
#include "modules/clients/client_form.h"
#include "modules/clients/client_table_model.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "support/export_helper.h"
#include "widgets/dialogs.h"

namespace vendara::ui {

namespace {

// The box is a fixed size, so the text at the given font size must fit in it beside the 20 px
// icon; the button does not grow for a longer caption. `kind` is the value of the "btn" role that
// the theme styles.
QPushButton* action_button(const QString& text, const QString& icon, int size, QSize box, const char* kind,
                           QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFont(Theme::font(size, true));
    b->setFixedSize(box);
    b->setIcon(icons().icon(icon, 20, "white"));
    b->setIconSize(QSize(20, 20));
    b->setCursor(Qt::PointingHandCursor);
    // Return belongs to the list (confirm in select mode), never to whichever button a dialog
    // would make its default.
    b->setAutoDefault(false);
    Theme::set_role(b, "btn", kind);
    return b;
}

}  // namespace

// The mode decides which widgets exist: the delete and export buttons only in Management, the
// confirm button and the Return keys only in Select. The pointer of the button left out stays
// null, so code that uses delete_btn_ or confirm_btn_ must know the mode.
ClientManager::ClientManager(QWidget* parent, DatabaseManager& db, Mode mode,
                             std::function<void(const ClientListRow&)> on_select)
    : QFrame(parent), db_(db), mode_(mode), on_select_(std::move(on_select)) {
    Theme::set_role(this, "card", "transparent");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    // Header: search strip, then the actions.
    auto* header = new QWidget(this);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(10, 10, 10, 10);
    h->setSpacing(10);
    auto* strip = new QFrame(header);
    Theme::set_role(strip, "card", "accent");
    strip->setFixedHeight(40);
    auto* sh = new QHBoxLayout(strip);
    sh->setContentsMargins(12, 0, 8, 0);
    sh->setSpacing(8);
    auto* glass = new QLabel(strip);
    glass->setFixedSize(16, 16);
    glass->setPixmap(icons().pixmap("search", 16, Theme::TEXT_MUTED));
    sh->addWidget(glass);
    search_ = new QLineEdit(strip);
    search_->setObjectName("clientSearch");
    search_->setPlaceholderText("Buscar cliente por nombre o documento...");
    search_->setFont(Theme::font(13));
    search_->setStyleSheet(QString("QLineEdit#clientSearch { border: none; background: transparent; color: %1;"
                                   " padding: 0px; }")
                               .arg(Theme::TEXT_PRIMARY));
    sh->addWidget(search_, 1);
    h->addWidget(strip, 1);
    new_btn_ = action_button("Nuevo Cliente", "user-plus", 11, QSize(140, 40), "primary", header);
    h->addWidget(new_btn_);
    if (mode_ == Mode::Management) {
        delete_btn_ = action_button("Eliminar", "trash-2", 11, QSize(100, 40), "danger", header);
        h->addWidget(delete_btn_);
        auto* export_btn = action_button("Exportar", "download", 11, QSize(120, 40), "secondary", header);
        export_btn->setObjectName("listExport");
        h->addWidget(export_btn);
        // The model is asked of the table at the click, not taken from model_, so the export works
        // on whatever model the table shows at that moment.
        connect(export_btn, &QPushButton::clicked, this,
                [this] { export_list(this, *table_->model(), "Clientes", "Clientes"); });
    }
    v->addWidget(header);

    // The list in a card, in line with the header.
    auto* body = new QWidget(this);
    auto* bv = new QVBoxLayout(body);
    bv->setContentsMargins(10, 0, 10, 0);
    auto* card = new QFrame(body);
    bv->addWidget(card);
    Theme::apply_card_style(card);
    auto* cv = new QVBoxLayout(card);
    cv->setContentsMargins(1, 1, 1, 1);
    model_ = new ClientTableModel(this);
    table_ = new QTableView(card);
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setShowGrid(false);
    table_->setWordWrap(false);
    table_->setFont(Theme::font(11));
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(40);
    auto* head = table_->horizontalHeader();
    head->setFont(Theme::font(11, true));
    head->setHighlightSections(false);
    head->setMinimumSectionSize(40);
    for (int c = 0; c < ClientTableModel::ColumnCount; ++c) table_->setColumnWidth(c, ClientTableModel::column_width(c));
    // The name takes whatever width is left, never less than its own.
    head->setSectionResizeMode(ClientTableModel::Nombre, QHeaderView::Stretch);
    // The picker at the checkout keeps the store's order; the management list sorts by any column.
    if (mode_ == Mode::Management) make_sortable(table_);
    cv->addWidget(table_);
    v->addWidget(body, 1);

    if (mode_ == Mode::Select) {
        auto* footer = new QWidget(this);
        footer->setFixedHeight(70);
        auto* fh = new QHBoxLayout(footer);
        fh->setContentsMargins(10, 10, 10, 10);
        auto* keys = new QLabel("Enter o doble clic: confirmar el cliente seleccionado", footer);
        keys->setFont(Theme::font(11));
        Theme::set_role(keys, "tone", "secondary");
        fh->addWidget(keys);
        fh->addStretch(1);
        confirm_btn_ = action_button("CONFIRMAR SELECCIÓN", "circle-check", 14, QSize(280, 50), "success", footer);
        fh->addWidget(confirm_btn_);
        v->addWidget(footer);
        connect(confirm_btn_, &QPushButton::clicked, this, &ClientManager::confirm_selection);
        // Return (in the list or the search field) confirms the selected client, as a double
        // click does; "Nuevo Cliente" stays on its button.
        for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
            auto* confirm_key = new QShortcut(QKeySequence(key), this);
            // The shortcut works while the focus is in this widget or its children, but not in
            // child windows. ClientForm is such a window, so Return typed there does not confirm a
            // client behind it.
            confirm_key->setContext(Qt::WidgetWithChildrenShortcut);
            connect(confirm_key, &QShortcut::activated, this, &ClientManager::confirm_selection);
        }
    } else {
        connect(delete_btn_, &QPushButton::clicked, this, &ClientManager::delete_client);
    }
    connect(new_btn_, &QPushButton::clicked, this, [this] { open_client_form(false); });
    // Each change of the text runs a new query at once, including changes made by code through
    // setText().
    connect(search_, &QLineEdit::textChanged, this, &ClientManager::refresh_clients);
    connect(table_, &QTableView::doubleClicked, this, &ClientManager::on_double_click);

    // The first load comes last because it reads search_ and table_ and fills model_, which must
    // all exist by then.
    refresh_clients();
}

// Queries with the current search text and replaces all rows. With client 7 selected, a search
// that still lists client 7 selects it again wherever it now stands; a search that drops it leaves
// nothing selected.
void ClientManager::refresh_clients() {
    std::optional<int64_t> keep;
    // The id has to be read before set_rows(), because the model reset clears the table's
    // selection.
    if (auto s = selected_client()) keep = s->cliente_id;
    std::vector<ClientListRow> rows;
    try {
        rows = db_.get_clients(search_->text().toStdString());
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", QString::fromStdString(e.what()));
    }
    // This also runs after a failed query; rows is then empty, so the list is cleared once the
    // error has been shown.
    model_->set_rows(std::move(rows));
    if (keep) select_client(*keep);
}

// Searches the model's rows in order and makes the match both the current and the only selected
// row, then scrolls to it. When the id is not listed the existing selection is left alone.
bool ClientManager::select_client(int64_t cliente_id) {
    const auto& rows = model_->rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].cliente_id != cliente_id) continue;
        // The position i counts rows in model_, while the table may show them in another order
        // once sorted, so the index is translated before it reaches the selection model.
        QModelIndex idx = view_index(table_, model_->index(static_cast<int>(i), 0));
        table_->selectionModel()->setCurrentIndex(
            idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        table_->scrollTo(idx);
        return true;
    }
    return false;
}

// Returns a copy rather than the model's pointer, so the row stays usable after a reload has
// replaced the model's rows. Callers such as delete_client() show dialogs while they hold it.
std::optional<ClientListRow> ClientManager::selected_client() const {
    const QModelIndexList picked = table_->selectionModel()->selectedRows();
    if (picked.isEmpty()) return std::nullopt;
    // The reverse of the translation in select_client(): from the row as displayed to the row in
    // model_.
    const ClientListRow* r = model_->row_at(source_row(table_, picked.front().row()));
    if (!r) return std::nullopt;
    return *r;
}

void ClientManager::confirm_selection() {
    auto row = selected_client();
    if (!row) {
        dialogs().warning(this, "Atención", "Seleccione un cliente de la lista.");
        return;
    }
    // on_select_ may be empty, as it is by default; confirming then has no effect.
    if (on_select_) on_select_(*row);
}

// Deletes only after a selection and a yes. When the database refuses, its message is shown and
// the list is not reloaded, so the client stays selected.
void ClientManager::delete_client() {
    auto row = selected_client();
    if (!row) {
        dialogs().warning(this, "Atención", "Seleccione un cliente para eliminar.");
        return;
    }
    QString question = QString("¿Eliminar al cliente '%1'?\nEsta acción es permanente.")
                           .arg(QString::fromStdString(row->cliente_nombre));
    if (!dialogs().ask_yes_no(this, "Confirmar", question)) return;
    Result r = db_.delete_client(row->cliente_id);
    if (!r.ok) {
        dialogs().error(this, "Error", QString::fromStdString(r.message));
        return;
    }
    dialogs().info(this, "Éxito", "Cliente eliminado");
    // The deleted client is still the selected one here, so the reload looks for its id; when it
    // is no longer listed the table ends up with no selection.
    refresh_clients();
}

// With `edit` the selected client is loaded first, and null is returned before any form is built
// if that fails. Without it the form starts with no client, whatever is selected.
ClientForm* ClientManager::open_client_form(bool edit) {
    std::optional<Client> client;
    if (edit) {
        auto row = selected_client();
        if (!row) return nullptr;
        // The list row is only a summary, so the full client is read again by id, which also
        // notices one deleted since the last reload.
        client = ClientForm::read_client(db_, row->cliente_id);
        if (!client) return nullptr;
    }
    auto* form = new ClientForm(this, db_, std::move(client));
    // The form deletes itself on closing, so the returned pointer must not be kept beyond that.
    form->setAttribute(Qt::WA_DeleteOnClose);
    connect(form, &ClientForm::saved, this, [this](const QString& documento) {
        refresh_clients();
        // A client just created (or edited) is the one selected, so it can be confirmed at once.
        const auto& rows = model_->rows();
        // Matches by document because the signal carries no id. The search runs from the end, so
        // if two rows had the same document the later one would be selected. If the search text
        // hides the saved client, the selection restored by the reload stays.
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            if (QString::fromStdString(it->cliente_numero_documento) == documento) {
                select_client(it->cliente_id);
                break;
            }
        }
    });
    form->open();
    return form;
}

// The index only has to be valid; the client acted on is the selected row, which the first press
// of the double click has already selected.
void ClientManager::on_double_click(const QModelIndex& index) {
    if (!index.isValid()) return;
    if (mode_ == Mode::Select) confirm_selection();
    else open_client_form(true);
}

}  // namespace vendara::ui
