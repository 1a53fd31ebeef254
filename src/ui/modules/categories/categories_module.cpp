/*
 * Shows the categories in a searchable, sortable table and lets the user add, edit, delete and
 * export them. Each change of the search text runs load_data, which replaces the model's rows from
 * the database; a finished deletion and a saved form run it too, so the table is read again
 * instead of patched. Because the table can be sorted, a row number taken from the view goes
 * through source_row before it is used on the model. The selection drives the delete button.
 */
#include "modules/categories/categories_module.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "support/export_helper.h"
#include <QVBoxLayout>
#include <algorithm>

#include "database_manager.h"
#include "modules/categories/category_form.h"
#include "theme/theme.h"
#include "widgets/dialogs.h"
#include "widgets/list_header.h"
#include "support/text.h"

namespace vendara::ui {

namespace {
}  // namespace

// The column order matters outside this method: the constructor stretches columns 1 and 2, the
// name and the location, by number.
RecordTableModel<Category>* CategoryModule::make_model(QObject* parent) {
    const Qt::Alignment c = Qt::AlignCenter;
    return new RecordTableModel<Category>(
        {{"ID", [](const Category& k) { return QString::number(k.id); }, 80, c},
         {"Nombre", [](const Category& k) { return qs(k.nombre); }, 200, c},
         {"Ubicación / Pasillo", [](const Category& k) { return qs(k.ubicacion); }, 200, c}},
        parent);
}

// The order of the steps counts: the model comes before the table, sorting before the selection is
// connected, and load_data last, since it uses the search field, the model, the table and the
// delete button.
CategoryModule::CategoryModule(QWidget* parent, DatabaseManager& db) : QFrame(parent), db_(db) {
    setObjectName("categoryModule");
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString("QFrame#categoryModule { background-color: %1; border: none; }").arg(Theme::BG_ACCENT));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(1, 1);

    auto* header = new QWidget(this);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(20, 20, 20, 20);
    h->setSpacing(10);
    auto* title = new QLabel("Categorías de Productos", header);
    h->addWidget(title);
    Theme::apply_header_style(header);
    h->addStretch(1);
    search_ = make_header_search("Buscar categoría o ubicación...", 300, header);
    // The search gives up width before the title does, so the bar fits beside a 1366 px menu.
    search_->setMinimumWidth(160);
    search_->setMaximumWidth(300);
    search_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    h->addWidget(search_, 2);
    new_btn_ = make_header_button("+ Nueva Categoría", "success", header);
    h->addWidget(new_btn_);
    delete_btn_ = make_header_button(" Eliminar Seleccionados", "danger", header);
    delete_btn_->setEnabled(false);
    h->addWidget(delete_btn_);
    auto* export_btn = make_header_button(" Exportar", "primary", header);
    h->addWidget(export_btn);
    grid->addWidget(header, 0, 0);

    model_ = make_model(this);
    table_ = make_list_table(model_, this);
    model_->apply_widths(table_);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    make_sortable(table_);
    grid->addWidget(make_table_card(table_, this, 10), 1, 0);
    // The list exported is the table's own model, looked up at the click, not model_.
    connect(export_btn, &QPushButton::clicked, this,
            [this] { export_list(this, *table_->model(), "Categorías", "Categorias"); });

    connect(search_, &QLineEdit::textChanged, this, &CategoryModule::load_data);
    connect(new_btn_, &QPushButton::clicked, this, [this] { open_category_window(false); });
    connect(delete_btn_, &QPushButton::clicked, this, &CategoryModule::delete_selected);
    connect(table_, &QTableView::doubleClicked, this, [this] { open_category_window(true); });
    // Connected after make_sortable because a QTableView gets a new selection model whenever its
    // model is set; a connection made before such a change would listen to the old one.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CategoryModule::update_delete_btn_state);
    load_data();
}

void CategoryModule::load_data() {
    std::vector<Category> rows;
    try {
        // A failed read leaves rows empty, so after the error dialog the table is cleared and does
        // not keep rows that no longer match the search.
        rows = db_.get_categories(search_->text().toStdString());
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", qs(e.what()));
    }
    model_->set_rows(std::move(rows));
    // A model reset drops the selection without emitting selectionChanged, so the button's state
    // is worked out again here.
    update_delete_btn_state();
}

void CategoryModule::update_delete_btn_state() { delete_btn_->setEnabled(table_->selectionModel()->hasSelection()); }

// The ids are collected before anything is deleted, so the loop does not depend on rows or
// selection. Each category is deleted by its own call and a refusal does not stop the rest: with 8
// picked and 6 refused, 2 are gone, the dialog counts 6 failures and lists the first 5 messages.
void CategoryModule::delete_selected() {
    std::vector<int64_t> ids;
    for (const QModelIndex& i : table_->selectionModel()->selectedRows())
        if (const Category* r = model_->row_at(source_row(table_, i.row()))) ids.push_back(r->id);
    if (ids.empty()) return;
    if (!dialogs().ask_yes_no(this, "Confirmar",
                              QString("¿Eliminar %1 categoría(s) seleccionada(s)?").arg(ids.size())))
        return;
    int deleted = 0;
    QStringList failures;
    for (int64_t id : ids) {
        Result r = db_.delete_category(id);
        if (r.ok) ++deleted;
        else failures << qs(r.message);
    }
    if (failures.isEmpty())
        dialogs().info(this, "Éxito", QString("%1 categoría(s) eliminada(s) correctamente").arg(deleted));
    else
        dialogs().error(this, "Error",
                        QString("%1 categoría(s) eliminada(s); %2 no se pudieron eliminar:\n%3")
                            .arg(deleted)
                            .arg(failures.size())
                            .arg(failures.mid(0, 5).join("\n")));
    // Needed after failures as well, since part of the selection may have been deleted.
    load_data();
}

// Returns null when an edit has no usable row. The window opens without blocking and deletes
// itself on closing, so the returned pointer is good only until then.
CategoryForm* CategoryModule::open_category_window(bool edit) {
    std::optional<Category> row;
    if (edit) {
        QModelIndexList picked = table_->selectionModel()->selectedRows();
        if (picked.isEmpty()) return nullptr;
        // selectedRows promises no order, so the picks are sorted to edit the topmost one as
        // displayed: with view rows 5 and 2 selected, row 2 opens.
        std::sort(picked.begin(), picked.end(),
                  [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
        const Category* r = model_->row_at(source_row(table_, picked.front().row()));
        if (!r) return nullptr;
        // The form gets a copy, because a reload while it is open replaces the model's rows.
        row = *r;
    }
    auto* form = new CategoryForm(this, db_, std::move(row));
    form->setAttribute(Qt::WA_DeleteOnClose);
    connect(form, &CategoryForm::saved, this, &CategoryModule::load_data);
    form->open();
    return form;
}

}  // namespace vendara::ui
