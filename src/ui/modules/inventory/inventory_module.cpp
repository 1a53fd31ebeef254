/*
 * Shows the product catalogue with a category list on the left and figures, toolbar and table on
 * the right, and opens the windows that change it. The table reads products in pages: the model
 * calls read_page, which turns the category name into ids and asks the database. The search text
 * and current_cat_filter_ together decide what passes, and filter_products applies both. After a
 * change, load_products reloads the rows, the filter and the figures; where categories may have
 * changed too, load_categories runs first, because read_page looks names up in categories_.
 */
#include "modules/inventory/inventory_module.h"

#include <QDate>
#include <algorithm>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <filesystem>
#include <QTableView>
#include <QVBoxLayout>

#include "database_manager.h"
#include "modules/inventory/category_window.h"
#include "modules/inventory/import_dialog.h"
#include "modules/inventory/inventory_table_model.h"
#include "modules/inventory/product_form.h"
#include "modules/inventory/stock_menu.h"
#include "records/permission.h"
#include "services/catalogue_csv.h"
#include "support/permission_gate.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "util/money.h"
#include "widgets/dialogs.h"
#include "widgets/empty_state.h"
#include "widgets/list_header.h"
#include "widgets/native_scrollable_frame.h"
#include "widgets/toast.h"
#include "support/text.h"
#include "support/export_helper.h"

namespace vendara::ui {

namespace {

// A file larger than this is no shop's catalogue.
constexpr qint64 kMaxImportBytes = 64ll * 1024 * 1024;

// kind is the style role of the button. Its text is compared through QString, not by pointer:
// "outline" gets an accent-coloured icon, the other kinds a white one.
QPushButton* toolbar_button(const QString& text, const QString& icon, const char* kind, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFont(Theme::font(13, true));
    b->setFixedHeight(35);
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(icons().icon(icon, 18, kind == QString("outline") ? Theme::ACCENT : QString("white")));
    Theme::set_role(b, "btn", kind);
    return b;
}

}  // namespace

InventoryModule::InventoryModule(QWidget* parent, DatabaseManager& db) : QFrame(parent), db_(db) {
    setObjectName("inventoryModule");
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString("QFrame#inventoryModule { background-color: %1; }").arg(Theme::BG_PRIMARY));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 4);
    grid->setRowStretch(0, 1);
    // The category panel is built first because apply_permissions, called while the main panel is
    // built, also gates its "+" button.
    grid->addWidget(build_category_panel(), 0, 0);
    grid->addWidget(build_main_panel(), 0, 1);
    // Categories come before products, since read_page resolves a category name through
    // categories_.
    load_categories();
    load_products();
}

// Builds the frame around the list only; cat_list_ stays empty until redraw_categories fills it.
QWidget* InventoryModule::build_category_panel() {
    auto* panel = new QFrame(this);
    panel->setObjectName("inventoryCategories");
    panel->setStyleSheet(QString("QFrame#inventoryCategories { background-color: %1; border: none; border-radius: 0px; }")
                             .arg(Theme::BG_ACCENT));
    panel->setMinimumWidth(200);
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(15, 15, 10, 15);
    v->setSpacing(10);
    auto* head = new QHBoxLayout;
    auto* title = new QLabel("Categorías", panel);
    title->setFont(Theme::font(20, true));
    Theme::set_role(title, "tone", "text");
    head->addWidget(title, 1);
    add_cat_btn_ = new QPushButton("+", panel);
    add_cat_btn_->setFixedSize(35, 35);
    add_cat_btn_->setFont(Theme::font(18, true));
    add_cat_btn_->setCursor(Qt::PointingHandCursor);
    add_cat_btn_->setStyleSheet("padding: 0px;");
    Theme::set_role(add_cat_btn_, "btn", "primary");
    head->addWidget(add_cat_btn_);
    v->addLayout(head);
    connect(add_cat_btn_, &QPushButton::clicked, this, [this] { open_category_window(std::nullopt); });

    auto* scroll = new NativeScrollableFrame(panel, Theme::BG_ACCENT);
    cat_inner_ = scroll->inner();
    cat_list_ = new QVBoxLayout(cat_inner_);
    cat_list_->setContentsMargins(0, 0, 5, 0);
    cat_list_->setSpacing(2);
    v->addWidget(scroll, 1);
    return panel;
}

QWidget* InventoryModule::build_main_panel() {
    main_panel_ = new QWidget(this);
    // The empty-state notice is not in a layout, so eventFilter has to put it back in place
    // whenever this panel changes size.
    main_panel_->installEventFilter(this);
    auto* v = new QVBoxLayout(main_panel_);
    v->setContentsMargins(20, 20, 20, 20);
    v->setSpacing(15);

    // Catalogue figures.
    auto* kpis = new QHBoxLayout;
    kpis->setSpacing(5);
    struct Card {
        const char* title;
        const char* icon;
        QString color;
        const char* initial;
    };
    // The order matters: the value labels go into kpi_values_ in this order, and load_products
    // writes to them by index.
    const Card cards[] = {{"Total Productos", "package", Theme::PRIMARY, "0"},
                          {"Valor Inventario", "banknote", Theme::PRIMARY, "$0.00"},
                          {"Bajo Stock", "triangle-alert", Theme::DANGER, "0"}};
    for (const auto& c : cards) {
        auto* card = new QFrame(main_panel_);
        Theme::apply_card_style(card);
        auto* h = new QHBoxLayout(card);
        h->setContentsMargins(20, 15, 20, 15);
        h->setSpacing(15);
        auto* icon = new QLabel(card);
        icon->setFixedSize(32, 32);
        icon->setPixmap(icons().pixmap(c.icon, 32, c.color));
        h->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* t = new QLabel(c.title, card);
        t->setFont(Theme::font(12, true));
        Theme::set_role(t, "tone", "secondary");
        auto* value = new QLabel(c.initial, card);
        value->setFont(Theme::font(22, true));
        Theme::set_role(value, "tone", "text");
        texts->addWidget(t);
        texts->addWidget(value);
        h->addLayout(texts, 1);
        kpis->addWidget(card, 1);
        kpi_values_.push_back(value);
    }
    v->addLayout(kpis);

    // Toolbar.
    auto* bar = new QFrame(main_panel_);
    bar->setObjectName("inventoryToolbar");
    bar->setFixedHeight(60);
    bar->setStyleSheet(QString("QFrame#inventoryToolbar { background-color: %1; border: 1px solid %2; border-radius: 10px; }")
                           .arg(Theme::BG_SECONDARY, Theme::BORDER));
    auto* bh = new QHBoxLayout(bar);
    bh->setContentsMargins(15, 0, 15, 0);
    bh->setSpacing(10);
    auto* glass = new QLabel(bar);
    glass->setFixedSize(18, 18);
    glass->setPixmap(icons().pixmap("search", 18, Theme::TEXT_MUTED));
    bh->addWidget(glass);
    search_ = new QLineEdit(bar);
    search_->setPlaceholderText("Buscar por nombre, código...");
    search_->setFixedSize(300, 40);
    search_->setFont(Theme::font(13));
    search_->setClearButtonEnabled(true);
    bh->addWidget(search_);
    bh->addStretch(1);
    import_btn_ = toolbar_button("Importar", "upload", "outline", bar);
    export_btn_ = toolbar_button("Exportar", "download", "outline", bar);
    delete_btn_ = new QPushButton(bar);
    delete_btn_->setFixedSize(40, 35);
    // Disabled, the white icon would vanish on the disabled fill: it takes the disabled text colour.
    auto trash_icon = [this] {
        QIcon icon = icons().icon("trash-2", 18, "white");
        icon.addPixmap(icons().pixmap("trash-2", 18, Theme::DISABLED_TEXT), QIcon::Disabled);
        delete_btn_->setIcon(icon);
    };
    // Run once now and again on each theme change, because the pixmaps are drawn with colours
    // fixed at the time of the call.
    trash_icon();
    connect(Theme::notifier(), &ThemeNotifier::changed, delete_btn_, trash_icon);
    delete_btn_->setToolTip("Eliminar seleccionados");
    delete_btn_->setStyleSheet("padding: 0px;");
    Theme::set_role(delete_btn_, "btn", "danger");
    // Starts disabled as nothing is selected; the selection handler below turns it on.
    delete_btn_->setEnabled(false);
    new_btn_ = toolbar_button("Nuevo Producto", "plus", "success", bar);
    // The menu gets functions rather than values, so the selection is read when it is needed and
    // the table can be reloaded afterwards.
    bh->addWidget(make_stock_menu_button(bar, db_, [this] { return selected_ids(); }, [this] { load_products(); }));
    bh->addWidget(import_btn_);
    bh->addWidget(export_btn_);
    bh->addSpacing(10);
    bh->addWidget(delete_btn_);
    bh->addWidget(new_btn_);
    v->addWidget(bar);

    // The table of every product.
    auto* frame = new QFrame(main_panel_);
    frame->setObjectName("inventoryTableFrame");
    frame->setStyleSheet(QString("QFrame#inventoryTableFrame { background-color: %1; border: 1px solid %2; border-radius: 10px; }")
                             .arg(Theme::BG_SECONDARY, Theme::BORDER));
    auto* fl = new QVBoxLayout(frame);
    fl->setContentsMargins(2, 2, 2, 2);
    model_ = new InventoryTableModel(this);
    proxy_ = new InventoryFilterProxy(this);
    // The reader works with a category name, as the filter does. The reference to this object is
    // plain, which holds because the model is its child.
    model_->set_page_reader([this](const QString& term, const std::optional<QString>& category,
                                   const std::optional<std::pair<std::string, int64_t>>& after, int limit) {
        return read_page(term, category, after, limit);
    });
    proxy_->setSourceModel(model_);
    table_ = make_list_table(proxy_, frame);
    table_->setWordWrap(false);
    table_->horizontalHeader()->setMinimumSectionSize(40);
    for (int c = 0; c < InventoryTableModel::ColumnCount; ++c)
        table_->setColumnWidth(c, InventoryTableModel::column_width(c));
    // The name column takes whatever width the others leave, which replaces the fixed width set
    // for it in the loop above.
    table_->horizontalHeader()->setSectionResizeMode(InventoryTableModel::Nombre, QHeaderView::Stretch);
    make_sortable(table_);
    // A sort by a heading orders every product that passes, not only the pages read so far.
    connect(table_->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, [this](int column) {
        if (column >= 0) read_all_pages();
    });
    fl->addWidget(table_);
    v->addWidget(frame, 1);

    // Placed after the toolbar and table exist, since it gates the buttons and may hide the cost
    // column.
    apply_permissions();

    connect(search_, &QLineEdit::textChanged, this, &InventoryModule::filter_products);
    connect(new_btn_, &QPushButton::clicked, this, [this] { open_product_window(false); });
    connect(delete_btn_, &QPushButton::clicked, this, &InventoryModule::delete_selected_products);
    connect(import_btn_, &QPushButton::clicked, this, [this] { import_catalogue(); });
    // The button has no click handler of its own: with a menu set, a click opens the menu.
    auto* export_menu = new QMenu(export_btn_);
    export_menu->addAction("Catálogo para importar (CSV)…", this, [this] { export_catalogue(); });
    export_menu->addAction("Lista como se muestra (Excel o CSV)…", this, [this] { export_shown_list(); })
        ->setObjectName("listExport");
    export_btn_->setMenu(export_menu);
    connect(table_, &QTableView::doubleClicked, this, [this] { open_product_window(true); });
    // The permission is checked again here, otherwise selecting a row would enable the button for
    // a user who may not delete.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { delete_btn_->setEnabled(gate_allows(delete_btn_) && table_->selectionModel()->hasSelection()); });
    // A new filter result replaces the selection.
    connect(proxy_, &QAbstractItemModel::modelReset, this,
            [this] { delete_btn_->setEnabled(gate_allows(delete_btn_) && table_->selectionModel()->hasSelection()); });
    return main_panel_;
}

// On a failed read the list becomes empty instead of keeping old entries, and the panel is redrawn
// either way.
void InventoryModule::load_categories() {
    try {
        categories_ = db_.get_categories();
    } catch (const std::exception& e) {
        categories_.clear();
        dialogs().error(this, "Error", qs(e.what()));
    }
    redraw_categories();
}

void InventoryModule::redraw_categories() {
    // takeAt hands over the layout item, which must be deleted here, but the widget is deleted
    // later: this method can run from the click of one of these very buttons, which must live
    // until its signal has returned.
    while (QLayoutItem* item = cat_list_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    all_btn_ = new QPushButton("Todas las Categorías", cat_inner_);
    all_btn_->setObjectName("catAll");
    all_btn_->setFixedHeight(40);
    // Bold while no category filter is set; the categories show their active state through a
    // background instead.
    all_btn_->setFont(Theme::font(13, !current_cat_filter_));
    all_btn_->setCursor(Qt::PointingHandCursor);
    all_btn_->setStyleSheet(QString("QPushButton#catAll { background: transparent; color: %1; border: none; text-align: left;"
                                    " padding: 0px 10px; border-radius: 6px; }"
                                    "QPushButton#catAll:hover { background-color: %2; }")
                                .arg(Theme::TEXT_PRIMARY, Theme::BG_PRIMARY));
    cat_list_->addWidget(all_btn_);
    connect(all_btn_, &QPushButton::clicked, this, [this] { set_category_filter(std::nullopt); });
    for (const auto& c : categories_) {
        const QString name = qs(c.nombre);
        // The filter is a name, not an id, so two categories with the same name are both
        // highlighted.
        const bool active = current_cat_filter_ && *current_cat_filter_ == name;
        auto* row = new QWidget(cat_inner_);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(2);
        auto* b = new QPushButton(name, row);
        b->setObjectName("catRow");
        // category_button finds the row by this property, not by the visible text.
        b->setProperty("category", name);
        b->setFixedHeight(40);
        b->setFont(Theme::font(13));
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(active ? QString("QPushButton#catRow { background-color: %1; color: #ffffff; border: none;"
                                          " text-align: left; padding: 0px 10px; border-radius: 6px; }"
                                          "QPushButton#catRow:hover { background-color: %2; }")
                                      .arg(Theme::PRIMARY, Theme::PRIMARY_HOVER)
                                : QString("QPushButton#catRow { background: transparent; color: %1; border: none;"
                                          " text-align: left; padding: 0px 10px; border-radius: 6px; }"
                                          "QPushButton#catRow:hover { background-color: %2; }")
                                      .arg(Theme::TEXT_SECONDARY, Theme::BG_PRIMARY));
        h->addWidget(b, 1);
        connect(b, &QPushButton::clicked, this, [this, name] { set_category_filter(name); });
        // The active category gets no edit button, so it has to be left before it can be edited.
        if (!active) {
            auto* edit = new QPushButton("✎", row);
            edit->setObjectName("catEdit");
            edit->setProperty("category", name);
            edit->setFixedSize(30, 30);
            edit->setCursor(Qt::PointingHandCursor);
            edit->setToolTip("Editar categoría");
            edit->setStyleSheet(QString("QPushButton#catEdit { background: transparent; color: %1; border: none; padding: 0px;"
                                        " border-radius: 6px; }"
                                        "QPushButton#catEdit:hover { background-color: %2; }")
                                    .arg(Theme::TEXT_MUTED, Theme::BG_PRIMARY));
            h->addWidget(edit);
            // The handler keeps its own copy, because load_categories replaces categories_ and a
            // reference into it would dangle.
            Category category = c;
            connect(edit, &QPushButton::clicked, this, [this, category] { open_category_window(category); });
        }
        cat_list_->addWidget(row);
    }
    cat_list_->addStretch(1);
}

// Returns null when no row matches. The pointer is good only until the next redraw_categories,
// which replaces the buttons.
QPushButton* InventoryModule::category_button(const QString& name) const {
    for (auto* b : cat_inner_->findChildren<QPushButton*>("catRow"))
        if (b->property("category").toString() == name && !b->isHidden()) return b;
    return nullptr;
}

// Also returns null for the active category, whose row is drawn without an edit button.
QPushButton* InventoryModule::category_edit_button(const QString& name) const {
    for (auto* b : cat_inner_->findChildren<QPushButton*>("catEdit"))
        if (b->property("category").toString() == name) return b;
    return nullptr;
}

// The filter is stored first because both calls read it: the redraw for the highlight,
// filter_products for the rows. nullopt means all categories.
void InventoryModule::set_category_filter(const std::optional<QString>& name) {
    current_cat_filter_ = name;
    redraw_categories();
    filter_products();
}

// Supplies the model with one page of at most limit products. The after value is passed on to the
// database untouched; it marks where the previous page ended and is empty for the first.
std::vector<Product> InventoryModule::read_page(const QString& term, const std::optional<QString>& category,
                                                const std::optional<std::pair<std::string, int64_t>>& after,
                                                int limit) {
    // Categories of one name are shown together.
    std::vector<int64_t> category_ids;
    // Without a category the id list stays empty, and the database then reads the whole catalogue.
    // That is why a name with no match must return early below instead of passing on an empty
    // list. Two categories of the same name with ids 3 and 8 give {3, 8}.
    if (category) {
        for (const Category& c : categories_)
            if (qs(c.nombre) == *category) category_ids.push_back(c.id);
        if (category_ids.empty()) return {};  // a category no longer there holds nothing
    }
    return db_.get_products_page(term.toStdString(), category_ids, after, limit);
}

// The one way to refresh after a change: rows first, then the filter with its empty state, then
// the figures.
void InventoryModule::load_products() {
    // From the top: a table left at its end would ask for the next page as soon as it is reset.
    table_->scrollToTop();
    try {
        proxy_->reload();
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", qs(e.what()));
    }
    // Called even after a failed reload, so the empty state matches whatever rows the proxy holds.
    filter_products();
    // The figures are asked of the database without search text or category, so they do not follow
    // the filter or the number of pages read.
    InventoryKpis k = db_.get_inventory_kpis();
    kpi_values_[0]->setText(QString::number(k.total_items));
    kpi_values_[1]->setText(qs(format_currency(k.inventory_value)));
    kpi_values_[2]->setText(QString::number(k.low_stock_count));
}

// Applies search text and category together, then decides whether the empty-state notice is
// needed. Runs on each keystroke in the search box as well as from load_products and
// set_category_filter.
void InventoryModule::filter_products() {
    if (proxy_->paged()) table_->scrollToTop();
    try {
        proxy_->set_filter(search_->text(), current_cat_filter_);
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", qs(e.what()));
    }
    // With a sort active, one page would be ordered only within itself, so the rest is read at
    // once. A section below 0 means no column is sorted.
    if (table_->horizontalHeader()->sortIndicatorSection() >= 0) read_all_pages();
    // The old notice is always removed, even if the new result is empty too, because its text
    // names the search and the category. Clearing the pointer keeps place_empty_state away from a
    // widget about to be deleted.
    if (empty_) {
        empty_->hide();
        empty_->deleteLater();
        empty_ = nullptr;
    }
    // Checked after the pages are read, so the count belongs to the new filter.
    if (proxy_->rowCount() > 0) return;
    const QString where = current_cat_filter_ ? *current_cat_filter_ : QString("todas las categorías");
    empty_ = new EmptyState(main_panel_, "No se encontraron productos",
                            "No hay coincidencias para '" + search_->text().toLower() + "' en " + where, "search",
                            &icons());
    empty_->adjustSize();
    place_empty_state();
    empty_->show();
    // The notice overlaps the table instead of sitting in the layout, so it has to be lifted above
    // it.
    empty_->raise();
}

void InventoryModule::place_empty_state() {
    if (!empty_) return;
    QSize s = empty_->sizeHint();
    empty_->resize(s);
    // Centred across the panel, with its middle at 60% of the height, which puts it over the table
    // rather than the toolbar. In a panel of 1000 by 800, a notice of 300 by 200 lands at x 350
    // and y 380.
    empty_->move((main_panel_->width() - s.width()) / 2, int(main_panel_->height() * 0.6) - s.height() / 2);
}

// Only reacts to the resize and passes the event on, so the panel still handles it.
bool InventoryModule::eventFilter(QObject* watched, QEvent* event) {
    if (watched == main_panel_ && event->type() == QEvent::Resize) place_empty_state();
    return QFrame::eventFilter(watched, event);
}

// The view's row numbers follow the sort order; source_row converts each into the row that
// product_at expects. Rows without a product are left out.
std::vector<int64_t> InventoryModule::selected_ids() const {
    std::vector<int64_t> ids;
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    for (const QModelIndex& i : rows)
        if (const InventoryProduct* p = proxy_->product_at(source_row(table_, i.row()))) ids.push_back(p->id);
    return ids;
}

// Opens the form for a new product or, with edit, for the selected one. Returns null when there is
// nothing to edit.
ProductForm* InventoryModule::open_product_window(bool edit) {
    std::optional<InventoryProduct> product;
    if (edit) {
        QModelIndexList rows = table_->selectionModel()->selectedRows();
        if (rows.isEmpty()) return nullptr;
        // selectedRows promises no order, so the rows are sorted to make the topmost selected
        // product the one that is edited.
        std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
        const InventoryProduct* p = proxy_->product_at(source_row(table_, rows.front().row()));
        if (!p) return nullptr;
        // Copied, so that the form does not depend on a pointer into the model, whose rows can be
        // reloaded.
        product = *p;
    }
    auto* form = new ProductForm(this, db_, product);
    form->setAttribute(Qt::WA_DeleteOnClose);
    connect(form, &ProductForm::saved, this, [this] { load_products(); });
    // open() returns at once and the form deletes itself on closing, so the returned pointer must
    // not be kept beyond that.
    form->open();
    return form;
}

// Without a category the window is for a new one. Like the product form, it deletes itself when
// closed.
CategoryWindow* InventoryModule::open_category_window(std::optional<Category> category) {
    auto* w = new CategoryWindow(this, db_, std::move(category));
    w->setAttribute(Qt::WA_DeleteOnClose);
    connect(w, &CategoryWindow::saved, this, [this] {
        load_categories();
        load_products();
    });
    connect(w, &CategoryWindow::deleted, this, [this] {
        // Reset before the reloads, so that the panel is redrawn with "Todas las Categorías"
        // active and the table does not filter by a name that may be gone.
        current_cat_filter_.reset();
        load_categories();
        load_products();
    });
    w->open();
    return w;
}

void InventoryModule::delete_selected_products() {
    // The ids are taken before the question, so exactly the products counted in it are deleted.
    const std::vector<int64_t> ids = selected_ids();
    if (ids.empty()) return;
    if (!dialogs().ask_yes_no(this, "Confirmar",
                              ids.size() == 1 ? QString("¿Eliminar el producto seleccionado?")
                                              : QString("¿Eliminar los %1 productos seleccionados?").arg(ids.size())))
        return;
    int deleted = 0;
    QStringList refused;
    // Each product is deleted by its own call, and a refusal does not stop the rest. With 5
    // selected and 2 refused, the toast reports 3 and the warning gives the 2 reasons.
    for (int64_t id : ids) {
        Result r = db_.delete_product(id);
        if (r.ok) ++deleted;
        else refused << qs(r.message);
    }
    load_products();
    if (deleted > 0) show_toast(this, QString("Se eliminaron %1 productos exitosamente").arg(deleted), "success");
    if (!refused.isEmpty()) {
        // Keeps the warning to a readable height: 13 refusals show ten messages and "… y 3 más.".
        QStringList shown = refused.mid(0, 10);
        if (refused.size() > 10) shown << QString("… y %1 más.").arg(refused.size() - 10);
        dialogs().warning(this, "Aviso", shown.join("\n"));
    }
}

// Returns null when the user cancels or the file cannot be used, otherwise the open preview.
// Nothing is imported here; that starts from the dialog's own button.
ImportDialog* InventoryModule::import_catalogue() {
    auto path = dialogs().pick_file(this, "Importar productos desde CSV", "Archivos CSV (*.csv *.txt);;Todos (*)");
    if (!path) return nullptr;
    QFile f(*path);
    if (!f.open(QIODevice::ReadOnly)) {
        dialogs().error(this, "Error", "No se pudo abrir el archivo:\n" + f.errorString());
        return nullptr;
    }
    // Checked before readAll, so that an oversized file is never loaded into memory.
    if (f.size() > kMaxImportBytes) {
        dialogs().error(this, "Error", "El archivo es demasiado grande para ser un catálogo (más de 64 MB).");
        return nullptr;
    }
    const QByteArray bytes = f.readAll();
    // The parser gets a view into bytes, not a copy, so bytes has to stay alive during the call.
    CatalogueFile parsed = parse_catalogue_csv(std::string_view(bytes.constData(), size_t(bytes.size())));
    // A fatal message means there is no preview to show. Errors in single rows do not stop here;
    // the dialog lists them beside the good rows.
    if (!parsed.fatal.empty()) {
        dialogs().error(this, "Error", qs(parsed.fatal));
        return nullptr;
    }
    auto* dlg = new ImportDialog(this, db_, std::move(parsed), QFileInfo(*path).fileName());
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    // A failed import leaves the catalogue as it was, so nothing is reloaded.
    connect(dlg, &ImportDialog::finished_import, this, [this](bool ok) {
        if (!ok) return;
        load_categories();
        load_products();
    });
    dlg->open();
    return dlg;
}

void InventoryModule::apply_permissions() {
    // Each control is offered to whoever may use it; the core refuses the rest anyway.
    gate_control(import_btn_, db_, perm::catalogo_importar_exportar);
    gate_control(export_btn_, db_, perm::catalogo_importar_exportar);
    gate_control(new_btn_, db_, perm::productos_editar);
    // Hidden rather than left visible like the others. The selection handlers ask gate_allows
    // before enabling this button.
    gate_control(delete_btn_, db_, perm::productos_editar, GateMode::Hide);
    // Belongs to the category panel, hence the check that it has been built.
    if (add_cat_btn_) gate_control(add_cat_btn_, db_, perm::productos_editar);
    // Costs are not on screen for whoever may not see them.
    if (!db_.may(perm::costos_ver)) table_->setColumnHidden(InventoryTableModel::PCompra, true);
}

// Returns false both when the user cancels the file choice and when the export fails; only the
// failure shows a message.
bool InventoryModule::export_catalogue() {
    // Proposes a name in the home folder that ends in year, month and day, so that exports sort by
    // date.
    const QString suggested =
        QDir::home().filePath(QString("catalogo_%1.csv").arg(QDate::currentDate().toString("yyyyMMdd")));
    auto path = dialogs().pick_file(this, "Exportar catálogo a CSV", "Archivos CSV (*.csv)", true, suggested);
    if (!path) return false;
    // The core checks the permission (costs travel in the file) and writes it whole or not at all.
    ResultOf<int64_t> r = db_.export_catalogue_csv(std::filesystem::path(path->toStdString()));
    if (!r.ok) {
        dialogs().error(this, "Error", qs(r.message));
        return false;
    }
    const int64_t count = r.value;
    show_toast(this, QString("Catálogo exportado: %1 productos").arg(count), "success");
    return true;
}

// Fetches until the proxy reports nothing more. An error ends the loop after the message, and the
// rows read so far stay in the table.
void InventoryModule::read_all_pages() {
    try {
        while (proxy_->canFetchMore({})) proxy_->fetchMore({});
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", qs(e.what()));
    }
}

// Reads the remaining pages first, because the export takes its rows from the table's model, which
// holds only what has been fetched.
QString InventoryModule::export_shown_list() {
    read_all_pages();
    // As shown: a column hidden from this user (the cost, without costos.ver) stays out of the file.
    QStringList hidden;
    // Hidden columns are passed on by heading text, not by number, so the headings must be
    // distinct.
    for (int c = 0; c < table_->model()->columnCount(); ++c)
        if (table_->isColumnHidden(c)) hidden << table_->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    // The view's own model is exported rather than model_, so the file follows the current filter
    // and sort.
    return export_list(this, *table_->model(), "Inventario", "Inventario", hidden, {"Stock"});
}

}  // namespace vendara::ui
