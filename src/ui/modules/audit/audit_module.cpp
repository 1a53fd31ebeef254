/*
 * Shows the audit trail behind a bar of filters and writes the listed rows to a file. The
 * constructor builds the widgets, fills the two boxes and runs a first search. A search turns the
 * widgets into an AuditFilter, asks the database for the entries and hands them to the table
 * model, from which both the count and the export then read. An export does not query again, so
 * filters changed since the last search have no effect on the file.
 */
#include "modules/audit/audit_module.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "database_manager.h"
#include "documents/audit_export.h"
#include "modules/audit/audit_table_model.h"
#include "support/export_helper.h"
#include "theme/theme.h"
#include "util/clock.h"
#include "widgets/dialogs.h"
#include "widgets/list_header.h"

namespace vendara::ui {

namespace {
// The parent owns the label, so callers only have to place it in a layout.
QLabel* caption(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(Theme::font(12, true));
    return l;
}
}  // namespace

// fill_filters must run before load, because load reads the boxes through filter(). The first
// search then has no user and an empty action, over the last thirty days: opened on 31 March, it
// starts at 1 March.
AuditModule::AuditModule(QWidget* parent, DatabaseManager& db) : QFrame(parent), db_(db) {
    Theme::set_role(this, "card", "transparent");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* top = new QWidget(this);
    auto* tv = new QVBoxLayout(top);
    tv->setContentsMargins(20, 20, 20, 10);
    tv->setSpacing(10);
    auto* bar = new QWidget(top);
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new QLabel("Auditoría", bar));
    Theme::apply_header_style(bar);
    h->addStretch(1);
    csv_btn_ = make_header_button("Exportar CSV", "secondary", bar);
    xlsx_btn_ = make_header_button("Exportar Excel", "success", bar);
    h->addWidget(csv_btn_);
    h->addWidget(xlsx_btn_);
    tv->addWidget(bar);

    auto* filters = new QWidget(top);
    auto* f = new QHBoxLayout(filters);
    f->setContentsMargins(0, 0, 0, 0);
    f->setSpacing(8);
    // Both ends of the range come from this one reading of the clock, so they cannot fall on
    // either side of midnight.
    const QDate today = QDate::fromString(QString::fromStdString(today_ymd()), "yyyy-MM-dd");
    from_ = new QDateEdit(today.addDays(-30), filters);
    to_ = new QDateEdit(today, filters);
    for (QDateEdit* d : {from_, to_}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat("dd/MM/yyyy");
        d->setFixedHeight(34);
    }
    user_ = new QComboBox(filters);
    action_ = new QComboBox(filters);
    user_->setMinimumWidth(170);
    action_->setMinimumWidth(260);
    for (QComboBox* c : {user_, action_}) c->setFixedHeight(34);
    search_btn_ = new QPushButton("Buscar", filters);
    search_btn_->setFixedHeight(34);
    Theme::set_role(search_btn_, "btn", "primary");
    f->addWidget(caption("Desde:", filters));
    f->addWidget(from_);
    f->addWidget(caption("Hasta:", filters));
    f->addWidget(to_);
    f->addWidget(caption("Usuario:", filters));
    f->addWidget(user_);
    f->addWidget(caption("Acción:", filters));
    f->addWidget(action_);
    f->addWidget(search_btn_);
    f->addStretch(1);
    tv->addWidget(filters);
    count_ = new QLabel(top);
    count_->setFont(Theme::font(12));
    Theme::set_role(count_, "tone", "secondary");
    tv->addWidget(count_);
    v->addWidget(top);

    model_ = new AuditTableModel(this);
    table_ = make_list_table(model_, this);
    table_->setObjectName("auditTable");
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table_->horizontalHeader()->setStretchLastSection(false);
    // "ANTES → DESPUÉS" needs its width to read whole at 1366 px; the action and object names fit in less.
    const int widths[] = {140, 110, 180, 170, 200, 125, 150, 200, 110};
    // The widths follow the order of AuditTableModel::Column, one for each of its nine columns. A
    // column added there needs its width here too, or the loop reads beyond the array.
    for (int c = 0; c < AuditTableModel::ColumnCount; ++c) table_->setColumnWidth(c, widths[c]);
    // Once the user sorts, a row number in the view is no longer an index into the model's rows;
    // export_to translates it with source_row.
    make_sortable(table_);
    v->addWidget(make_table_card(table_, this, 2), 1);

    connect(search_btn_, &QPushButton::clicked, this, &AuditModule::load);
    // The lambdas matter: clicked carries a bool of its own, the checked state, which a direct
    // connection would pass to export_to as its xlsx argument.
    connect(csv_btn_, &QPushButton::clicked, this, [this] { export_to(false); });
    connect(xlsx_btn_, &QPushButton::clicked, this, [this] { export_to(true); });
    fill_filters();
    load();
}

// The first item of each box stands for no filter: an invalid QVariant for users, an empty string
// for actions. If a list cannot be read, its box keeps that item and the view still opens.
void AuditModule::fill_filters() {
    user_->clear();
    user_->addItem("Todos", QVariant());
    try {
        for (const UserRow& u : db_.get_users())
            user_->addItem(QString::fromStdString(u.usuario_nombre + " (" + u.usuario_usuario + ")"),
                           QVariant::fromValue<qlonglong>(u.usuario_id));
    } catch (const std::exception&) {
    }
    action_->clear();
    action_->addItem("Todas", QString());
    try {
        for (const std::string& a : db_.get_audit_actions()) {
            action_->addItem(AuditTableModel::action_label(a), QString::fromStdString(a));
        }
    } catch (const std::exception&) {
    }
}

// Dates leave here year first, whatever the fields display: 05/03/2024 on screen becomes
// 2024-03-05.
AuditFilter AuditModule::filter() const {
    AuditFilter f;
    f.desde = from_->date().toString("yyyy-MM-dd").toStdString();
    f.hasta = to_->date().toString("yyyy-MM-dd").toStdString();
    if (user_->currentData().isValid()) f.usuario_id = user_->currentData().toLongLong();
    f.accion = action_->currentData().toString().toStdString();
    return f;
}

void AuditModule::load() {
    auto rows = db_.get_audit(filter());
    if (!rows.ok) {
        dialogs().warning(this, "Acceso Denegado", QString::fromStdString(rows.message));
        // A refused search also empties the table, so rows from an earlier one can be neither seen
        // nor exported.
        model_->set_rows({});
        count_->setText(QString());
        return;
    }
    model_->set_rows(std::move(rows.value));
    count_->setText(QString::number(model_->rowCount()) + " registros");
}

// The flag picks the file ending, the dialog's file type and the writer, which have to agree.
void AuditModule::export_to(bool xlsx) {
    if (model_->rowCount() == 0) {
        dialogs().info(this, "Sin Datos", "No hay registros para exportar.");
        return;
    }
    // At 14:15:02 on 5 March 2024 the suggested name is Auditoria_20240305_141502.xlsx, or .csv.
    const QString suggested = "Auditoria_" + QString::fromStdString(now_local("%Y%m%d_%H%M%S")) + (xlsx ? ".xlsx" : ".csv");
    auto file = ask_export_path(this, "Exportar auditoría", suggested,
                                xlsx ? "Libro de Excel (*.xlsx)" : "Archivos CSV (*.csv)");
    if (!file) return;
    // The rows in the order the table shows them (a click on a heading sorts them).
    std::vector<AuditEntry> shown;
    // If sorting brings the third entry to the top, row 0 of the view maps to index 2 of rows().
    for (int r = 0; r < table_->model()->rowCount(); ++r)
        shown.push_back(model_->rows()[size_t(source_row(table_, r))]);
    // The writers report failure by throwing; the early return in the handler keeps a failed
    // export from being announced as done.
    try {
        if (xlsx) write_audit_xlsx(shown, file->toStdString());
        else write_audit_csv(shown, file->toStdString());
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", QString::fromStdString(e.what()));
        return;
    }
    announce_export(this, *file);
}

}  // namespace vendara::ui
