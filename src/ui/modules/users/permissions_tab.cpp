/*
 * Shows a grid of permissions against roles and writes a tick to the store as soon as it is
 * changed. load() reads the role records, derives the role columns from them and rebuilds the
 * model; on_changed() turns a clicked cell back into a role and a permission key and saves it.
 * Both rely on roles_ keeping the order of the columns, with column 0 holding the permission
 * labels. The loading_ flag separates changes made by the code from those made by the user.
 */
#include "modules/users/permissions_tab.h"

#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "auth.h"
#include "database_manager.h"
#include "theme/theme.h"
#include "widgets/dialogs.h"
#include "widgets/list_header.h"

namespace vendara::ui {

namespace {
constexpr int KEY_ROLE = Qt::UserRole + 1;
}

PermissionsTab::PermissionsTab(QWidget* parent, DatabaseManager& db) : QFrame(parent), db_(db) {
    Theme::set_role(this, "card", "transparent");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    auto* hint = new QLabel("Marque lo que cada rol puede hacer. Los cambios valen de inmediato en todas las cajas.", this);
    hint->setWordWrap(true);
    hint->setFont(Theme::font(12));
    Theme::set_role(hint, "tone", "secondary");
    hint->setContentsMargins(20, 0, 20, 0);
    v->addWidget(hint);
    model_ = new QStandardItemModel(this);
    table_ = make_list_table(model_, this);
    table_->setObjectName("permissionsTable");
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    v->addWidget(make_table_card(table_, this, 2), 1);
    connect(model_, &QStandardItemModel::itemChanged, this, &PermissionsTab::on_changed);
    load();
}

QString PermissionsTab::role_heading(const std::string& rol_nombre) {
    if (AuthSystem::is_admin_role(rol_nombre)) return "Administrador";
    if (rol_nombre == "vendedor") return "Vendedor";
    return QString::fromStdString(rol_nombre);
}

// Reads all records before touching the model, so a failed read reports the error and leaves the
// grid and roles_ as they were.
void PermissionsTab::load() {
    std::vector<RolePermission> all;
    try {
        all = db_.get_role_permissions();
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", QString::fromStdString(e.what()));
        return;
    }
    loading_ = true;
    roles_.clear();
    // Keeps each role once, in order of first appearance: records for roles 1, 1, 2 give two
    // columns. A role without any record gets no column.
    for (const RolePermission& rp : all)
        if (std::none_of(roles_.begin(), roles_.end(), [&](const auto& r) { return r.first == rp.rol_id; }))
            roles_.emplace_back(rp.rol_id, rp.rol_nombre);
    model_->clear();
    QStringList headings{"Permiso"};
    for (const auto& r : roles_) headings << role_heading(r.second);
    model_->setHorizontalHeaderLabels(headings);
    const auto& perms = all_permissions();
    for (size_t i = 0; i < perms.size(); ++i) {
        QList<QStandardItem*> row;
        auto* label = new QStandardItem(QString::fromUtf8(perms[i].label));
        label->setEditable(false);
        label->setData(QString::fromUtf8(perms[i].key), KEY_ROLE);
        label->setToolTip(QString::fromUtf8(perms[i].key));
        row << label;
        for (const auto& r : roles_) {
            auto* cell = new QStandardItem;
            cell->setEditable(false);
            cell->setCheckable(true);
            bool on = false;
            // A permission with no record for this role stays unticked; if several records match,
            // the last one wins.
            for (const RolePermission& rp : all)
                if (rp.rol_id == r.first && rp.permiso == perms[i].key) on = rp.permitido;
            cell->setCheckState(on ? Qt::Checked : Qt::Unchecked);
            cell->setData(QString::fromUtf8(perms[i].key), KEY_ROLE);
            row << cell;
        }
        model_->appendRow(row);
    }
    // Set after the rows are in, because clear() removed the columns and a resize mode needs an
    // existing section.
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < model_->columnCount(); ++c) {
        table_->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Fixed);
        table_->setColumnWidth(c, 150);
    }
    loading_ = false;
}

int PermissionsTab::row_of(const std::string& permiso) const {
    for (int r = 0; r < model_->rowCount(); ++r)
        if (model_->item(r, 0)->data(KEY_ROLE).toString().toStdString() == permiso) return r;
    return -1;
}

// The + 1 skips the label column, so roles_[0] is column 1; -1 means no such role.
int PermissionsTab::column_of(const std::string& rol_nombre) const {
    for (size_t i = 0; i < roles_.size(); ++i)
        if (roles_[i].second == rol_nombre) return static_cast<int>(i) + 1;
    return -1;
}

void PermissionsTab::on_changed(QStandardItem* item) {
    if (loading_ || item->column() == 0) return;
    // Reverses the column layout: a tick in column 2 belongs to roles_[1].
    const size_t role = static_cast<size_t>(item->column() - 1);
    if (role >= roles_.size()) return;
    const std::string key = item->data(KEY_ROLE).toString().toStdString();
    const bool on = item->checkState() == Qt::Checked;
    Result r = db_.set_role_permission(roles_[role].first, key, on);
    if (r.ok) return;
    // Put the switch back as the store still has it, and say why.
    loading_ = true;
    // The item already holds the new state, so the old one is its opposite. Setting it emits
    // itemChanged again; without loading_ that would re-enter this method and send another write.
    item->setCheckState(on ? Qt::Unchecked : Qt::Checked);
    loading_ = false;
    dialogs().warning(this, "Acceso Denegado", QString::fromStdString(r.message));
}

}  // namespace vendara::ui
