/*
 * Builds the user list screen in one of two layouts, chosen by whether a user id filter was given.
 * load_data fetches the rows into the model and rewrites the login hint; a change in the search
 * text, a saved or deleted form and a bulk deletion all lead back to it. The table is sortable, so
 * row numbers taken from it go through source_row before they index the model. Widgets that belong
 * only to the other layout stay null, and shared code tests for that.
 */
#include "modules/users/users_module.h"

#include <QTabWidget>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "auth.h"
#include "database_manager.h"
#include "modules/users/user_form.h"
#include "modules/users/permissions_tab.h"
#include "modules/users/pin_panel.h"
#include "modules/users/user_table_model.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "widgets/dialogs.h"
#include "widgets/list_header.h"
#include "support/text.h"
#include "support/export_helper.h"

namespace vendara::ui {

namespace {
}  // namespace

UsersModule::UsersModule(QWidget* parent, DatabaseManager& db, AuthSystem& auth, std::optional<int64_t> user_id_filter,
                         std::function<void()> on_self_changed)
    : QFrame(parent),
      db_(db),
      auth_(auth),
      user_id_filter_(user_id_filter),
      on_self_changed_(std::move(on_self_changed)) {
    Theme::set_role(this, "card", "transparent");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(1, 1);

    auto* top = new QWidget(this);
    auto* tv = new QVBoxLayout(top);
    tv->setContentsMargins(20, 20, 20, 20);
    tv->setSpacing(6);
    auto* bar = new QWidget(top);
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    h->addWidget(new QLabel(profile_mode() ? "Mi Perfil" : "Gestión de Usuarios", bar));
    Theme::apply_header_style(bar);
    h->addStretch(1);
    if (!profile_mode()) {
        search_ = make_header_search("Buscar usuario...", 250, bar);
        h->addWidget(search_);
        new_btn_ = make_header_button("+ Nuevo Usuario", "success", bar);
        h->addWidget(new_btn_);
        delete_btn_ = make_header_button(" Eliminar Seleccionados", "danger", bar);
        delete_btn_->setEnabled(false);
        h->addWidget(delete_btn_);
        auto* export_btn = make_header_button(" Exportar", "primary", bar);
        export_btn->setObjectName("listExport");
        h->addWidget(export_btn);
        // The lambda reads table_ when the button is clicked; the table itself is created further
        // down, after this connection.
        connect(export_btn, &QPushButton::clicked, this,
                [this] { export_list(this, *table_->model(), "Usuarios", "Usuarios"); });
    } else {
        // A double click on the only row opens the form too; a button says so plainly.
        edit_btn_ = make_header_button(" Editar mis datos", "primary", bar);
        edit_btn_->setIcon(icons().icon("pencil", 16, "white"));
        h->addWidget(edit_btn_);
        connect(edit_btn_, &QPushButton::clicked, this, [this] {
            // open_user_window(true) edits the selected row, so row 0 is selected first; with an
            // empty list there is nothing to open.
            if (model_->rowCount() == 0) return;
            table_->selectRow(0);
            open_user_window(true);
        });
    }
    tv->addWidget(bar);
    // Since the setup wizard the main administrator logs in with the business e-mail: say so.
    login_hint_ = new QLabel(top);
    login_hint_->setFont(Theme::font(12));
    Theme::set_role(login_hint_, "tone", "secondary");
    tv->addWidget(login_hint_);
    grid->addWidget(top, 0, 0);

    model_ = new UserTableModel(this);
    table_ = make_list_table(model_, this);
    table_->setColumnWidth(UserTableModel::Id, 60);
    // The five columns from Usuario to Rol share the remaining width, while ID keeps its 60
    // pixels.
    for (int c = UserTableModel::Usuario; c < UserTableModel::ColumnCount; ++c)
        table_->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
    make_sortable(table_);
    if (profile_mode()) {
        grid->addWidget(make_table_card(table_, this, 2), 1, 0);
        pin_panel_ = new PinPanel(this, db_);
        grid->addWidget(pin_panel_, 2, 0);
    } else {
        // An administrator switches each role's permissions beside the accounts.
        tabs_ = new QTabWidget(this);
        tabs_->addTab(make_table_card(table_, tabs_, 2), "Usuarios");
        permissions_tab_ = new PermissionsTab(tabs_, db_);
        tabs_->addTab(permissions_tab_, "Permisos");
        // The administrator's own PIN, for the lock screen and for approving on the spot.
        auto* own = new QWidget(tabs_);
        auto* ov = new QVBoxLayout(own);
        ov->setContentsMargins(10, 10, 10, 10);
        pin_panel_ = new PinPanel(own, db_);
        ov->addWidget(pin_panel_);
        ov->addStretch(1);
        tabs_->addTab(own, "Mi PIN");
        grid->addWidget(tabs_, 1, 0);
    }

    // These three widgets exist only in management mode, hence the null tests.
    if (search_) connect(search_, &QLineEdit::textChanged, this, &UsersModule::load_data);
    if (new_btn_) connect(new_btn_, &QPushButton::clicked, this, [this] { open_user_window(false); });
    if (delete_btn_) connect(delete_btn_, &QPushButton::clicked, this, &UsersModule::delete_selected_users);
    connect(table_, &QTableView::doubleClicked, this, [this] { open_user_window(true); });
    // Connected after make_sortable: a view gets a new selection model whenever its model is
    // replaced, and an earlier connection would go on listening to the old one.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &UsersModule::update_delete_btn_state);
    // Comes last because it uses the table, the model and the hint label built above.
    load_data();
}

void UsersModule::load_data() {
    std::vector<UserRow> rows;
    try {
        rows = db_.get_users(search_ ? search_->text().toStdString() : std::string(), user_id_filter_);
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", qs(e.what()));
    }
    // After a failed query rows is still empty, so the list is cleared rather than left showing
    // earlier accounts.
    model_->set_rows(std::move(rows));
    // A model reset drops the selection without emitting selectionChanged, so the button has to be
    // brought up to date by hand.
    update_delete_btn_state();

    QString hint;
    // The hint is an extra: if a lookup throws, it stays empty and hidden, and the list filled
    // above remains. With nobody logged in, self is empty and profile mode shows no hint.
    try {
        auto self = auth_.current_user ? db_.get_users("", auth_.current_user->id) : std::vector<UserRow>{};
        if (profile_mode()) {
            if (!self.empty()) hint = QString("Usted inicia sesión como «%1».").arg(qs(self.front().usuario_usuario));
        } else {
            auto main = db_.get_users("", MAIN_ADMIN_USER_ID);
            if (!main.empty())
                hint = QString("El administrador principal inicia sesión como «%1».")
                           .arg(qs(main.front().usuario_usuario));
        }
    } catch (const std::exception&) {
    }
    login_hint_->setText(hint);
    login_hint_->setVisible(!hint.isEmpty());
}

void UsersModule::update_delete_btn_state() {
    if (delete_btn_) delete_btn_->setEnabled(table_->selectionModel()->hasSelection());
}

void UsersModule::delete_selected_users() {
    // Profile mode has no delete button, but the method is public, so a direct call is turned away
    // too.
    if (profile_mode()) return;
    const QModelIndexList picked = table_->selectionModel()->selectedRows();
    if (picked.isEmpty()) return;
    // -1 marks that nobody is logged in, as it does in the filter set by users_view.
    const int64_t me = auth_.current_user ? auth_.current_user->id : -1;
    bool main_admin = false, self = false;
    std::vector<int64_t> ids;
    // Sorts the picked rows into the main administrator, the user's own account and those to
    // delete. The main administrator is tested first, so when that user is the one logged in only
    // main_admin is set. Picking the main administrator, oneself and a third user leaves one id,
    // and the question then asks about 1 user.
    for (const QModelIndex& i : picked) {
        const UserRow* r = model_->row_at(source_row(table_, i.row()));
        if (!r) continue;
        if (r->usuario_id == MAIN_ADMIN_USER_ID) main_admin = true;
        else if (r->usuario_id == me) self = true;
        else ids.push_back(r->usuario_id);
    }
    // Nothing deletable was picked. The main administrator's warning takes precedence, so at most
    // one warning appears.
    if (ids.empty()) {
        if (main_admin) dialogs().warning(this, "Aviso", "No se puede eliminar la cuenta de Administrador principal.");
        else if (self) dialogs().warning(this, "Aviso", "No puede eliminar su propia cuenta.");
        return;
    }
    QString question = QString("¿Eliminar %1 usuario(s) seleccionado(s)?").arg(ids.size());
    if (main_admin) question += "\n\n(El administrador principal se omitirá de esta acción)";
    // The blank line goes before whichever note comes first; after the main administrator's note a
    // single line break is enough.
    if (self) question += QString(main_admin ? "\n" : "\n\n") + "(Su propia cuenta se omitirá de esta acción)";
    if (!dialogs().ask_yes_no(this, "Confirmar", question)) return;
    int deleted = 0;
    // Deletions are independent: a refused one is not counted and does not stop the rest, so three
    // ids with one refusal report 2.
    for (int64_t id : ids)
        if (db_.delete_user(id).ok) ++deleted;
    dialogs().info(this, "Éxito", QString("%1 usuario(s) eliminado(s) correctamente").arg(deleted));
    load_data();
}

UserForm* UsersModule::open_user_window(bool edit) {
    std::optional<UserRow> user;
    if (edit) {
        QModelIndexList picked = table_->selectionModel()->selectedRows();
        if (picked.isEmpty()) return nullptr;
        // Qt gives the selected rows in no fixed order. Sorting by visible row makes the topmost
        // one the edited one: with rows 5 and 2 picked, row 2 opens.
        std::sort(picked.begin(), picked.end(),
                  [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
        const UserRow* r = model_->row_at(source_row(table_, picked.front().row()));
        if (!r) return nullptr;
        // Copied, because the pointer into the model would not survive a load_data while the form
        // is open.
        user = *r;
    } else if (profile_mode()) {
        return nullptr;
    }
    auto* form = new UserForm(this, db_, auth_, std::move(user), profile_mode());
    // open() returns at once, so the form outlives this call and deletes itself when closed. The
    // returned pointer is good only until then.
    form->setAttribute(Qt::WA_DeleteOnClose);
    connect(form, &UserForm::saved, this, [this](bool self) {
        if (self && on_self_changed_) {
            try {
                on_self_changed_();
            } catch (const std::exception&) {
                // A header that cannot be redrawn changes nothing of what was saved.
            }
        }
        // Reached even if the callback threw, so the list shows the saved data either way.
        load_data();
    });
    connect(form, &UserForm::deleted, this, &UsersModule::load_data);
    form->open();
    return form;
}

}  // namespace vendara::ui
