/*
 * Shows what a parsed catalogue file would import and then imports it without blocking the window.
 * The constructor fills both tables from file_; start_import hands a copy of the good rows to a
 * detached thread. That thread never touches widgets itself: progress and the final outcome go
 * through post_, and on_done closes the dialog or makes it ready for another attempt. running_
 * marks the time between the two and blocks both a second start and closing.
 */
#include "modules/inventory/import_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <thread>

#include "database_manager.h"
#include "support/gui_post.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "util/money.h"
#include "widgets/dialogs.h"
#include "support/text.h"

namespace vendara::ui {

namespace {

// Both tables are for reading only: no editing, no selection and no keyboard focus. The model
// stays owned by whoever created it, since setModel takes no ownership.
QTableView* make_table(QStandardItemModel* model, QWidget* parent) {
    auto* t = new QTableView(parent);
    t->setModel(model);
    Theme::style_table(t);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::NoSelection);
    t->setFocusPolicy(Qt::NoFocus);
    t->setWordWrap(false);
    t->verticalHeader()->setDefaultSectionSize(32);
    return t;
}

QStandardItem* cell(const QString& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* i = new QStandardItem(text);
    i->setTextAlignment(align);
    return i;
}

QLabel* heading(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(Theme::font(13, true));
    Theme::set_role(l, "tone", "secondary");
    return l;
}

}  // namespace

// post_ is shared because the worker thread keeps its own reference, which may outlive the dialog.
ImportDialog::ImportDialog(QWidget* parent, DatabaseManager& db, CatalogueFile file, const QString& file_name)
    : QDialog(parent), db_(db), file_(std::move(file)), post_(std::make_shared<GuiPost>(this)) {
    setWindowTitle("Importar Productos");
    setModal(true);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(25, 20, 25, 20);
    v->setSpacing(8);

    auto* title = new QLabel("Vista previa de la importación", this);
    title->setFont(Theme::font(18, true));
    Theme::set_role(title, "tone", "primary");
    v->addWidget(title);

    const size_t good = file_.rows.size(), bad = file_.errors.size();
    QString sep = file_.delimiter == ';' ? "punto y coma" : "coma";
    summary_ = new QLabel(this);
    summary_->setWordWrap(true);
    summary_->setFont(Theme::font(12));
    summary_->setText(QString("%1 · %2, separado por %3.\n%4 filas listas para importar · %5 filas con errores, que no "
                              "se importarán.")
                          .arg(file_name, qs(file_.encoding), sep)
                          .arg(good)
                          .arg(bad));
    v->addWidget(summary_);

    preview_ = new QStandardItemModel(this);
    preview_->setHorizontalHeaderLabels(
        {"Fila", "Código", "Nombre", "P. Compra", "P. Venta", "Stock", "Unidad", "Categoría"});
    // Only the preview is cut; the import still takes every good row. With 250 good rows the table
    // shows 100 and its heading reads "Primeras 100 filas de 250".
    for (size_t i = 0; i < good && i < size_t(PREVIEW_ROWS); ++i) {
        const auto& r = file_.rows[i];
        const auto right = Qt::AlignRight | Qt::AlignVCenter;
        // A unit or category without a value is shown as "(sin cambio)", while a category that is
        // present but empty is shown as "---". Line breaks in a name become spaces to keep it on
        // one line.
        preview_->appendRow({cell(QString::number(r.line), Qt::AlignCenter), cell(qs(r.code)),
                             cell(qs(r.name).replace('\n', ' ')), cell(qs(format_currency(r.purchase_price)), right),
                             cell(qs(format_currency(r.selling_price)), right),
                             cell(QString::number(r.stock, 'f', 2), Qt::AlignCenter),
                             cell(r.unit ? qs(*r.unit) : QString("(sin cambio)"), Qt::AlignCenter),
                             cell(r.category ? (r.category->empty() ? QString("---") : qs(*r.category))
                                             : QString("(sin cambio)"))});
    }
    v->addWidget(heading(good > size_t(PREVIEW_ROWS)
                             ? QString("Primeras %1 filas de %2").arg(PREVIEW_ROWS).arg(good)
                             : QString("Filas a importar (%1)").arg(good),
                         this));
    preview_view_ = make_table(preview_, this);
    const int widths[] = {50, 110, 260, 95, 95, 70, 90, 130};
    for (int c = 0; c < 8; ++c) preview_view_->setColumnWidth(c, widths[c]);
    preview_view_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    v->addWidget(preview_view_, 3);

    errors_ = new QStandardItemModel(this);
    errors_->setHorizontalHeaderLabels({"Fila", "Motivo"});
    for (const auto& e : file_.errors) {
        QString reason = qs(e.reason);
        // The check is needed because an empty string has no first character to replace.
        if (!reason.isEmpty()) reason[0] = reason[0].toUpper();
        errors_->appendRow({cell(QString::number(e.line), Qt::AlignCenter), cell(reason)});
    }
    v->addWidget(heading(QString("Filas con errores (%1)").arg(bad), this));
    error_view_ = make_table(errors_, this);
    error_view_->setColumnWidth(0, 60);
    error_view_->horizontalHeader()->setStretchLastSection(true);
    error_view_->setStyleSheet(QString("QTableView { color: %1; }").arg(Theme::DANGER));
    v->addWidget(error_view_, 2);

    progress_ = new QProgressBar(this);
    // The maximum is at least 1 because Qt shows a range of 0 to 0 as a busy indicator with no
    // end.
    progress_->setRange(0, int(std::max<size_t>(good, 1)));
    progress_->setValue(0);
    progress_->setFormat("%v de %m productos");
    progress_->setFixedHeight(22);
    progress_->hide();
    v->addWidget(progress_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_btn_ = new QPushButton("Cancelar", this);
    cancel_btn_->setFixedHeight(40);
    cancel_btn_->setFont(Theme::font(13, true));
    Theme::set_role(cancel_btn_, "btn", "ghost");
    import_btn_ = new QPushButton(QString("Importar %1 productos").arg(good), this);
    import_btn_->setFixedHeight(40);
    import_btn_->setFont(Theme::font(13, true));
    import_btn_->setIcon(icons().icon("upload", 18, "white"));
    Theme::set_role(import_btn_, "btn", "success");
    import_btn_->setEnabled(good > 0);
    buttons->addWidget(cancel_btn_);
    buttons->addWidget(import_btn_);
    v->addLayout(buttons);
    connect(cancel_btn_, &QPushButton::clicked, this, &ImportDialog::reject);
    connect(import_btn_, &QPushButton::clicked, this, &ImportDialog::start_import);

    Theme::center_window(this, 960, 640);
}

// The worker's callbacks hold a plain pointer to this dialog, so post_ is detached before the
// members are destroyed.
ImportDialog::~ImportDialog() { post_->detach(); }

// QDialog also sends Escape and the window's close button through here, so the check covers them
// as well as the cancel button.
void ImportDialog::reject() {
    // Half an import cannot be cancelled: the transaction finishes or undoes itself.
    if (running_) return;
    QDialog::reject();
}

void ImportDialog::start_import() {
    if (running_ || file_.rows.empty()) return;
    running_ = true;
    import_btn_->setEnabled(false);
    cancel_btn_->setEnabled(false);
    progress_->show();
    setCursor(Qt::BusyCursor);
    // The rows are copied, so the thread does not depend on file_. The database is held by plain
    // pointer and must outlive the thread. self is only dereferenced inside the closures handed to
    // post.
    std::thread([db = &db_, rows = file_.rows, post = post_, self = this] {
        ImportOutcome out;
        try {
            out = db->import_products(rows, [post, self](size_t done, size_t) {
                // The second argument, the total, is not needed: the bar's range was set from the
                // same rows in the constructor.
                post->post([self, done] { self->progress_->setValue(int(done)); });
            });
        } catch (const std::exception& e) {
            // An exception leaving a std::thread ends the whole program, so it becomes a failed
            // outcome that on_done can show.
            out.ok = false;
            out.message = e.what();
        }
        post->post([self, out] { self->on_done(out); });
    }).detach();
}

void ImportDialog::on_done(const ImportOutcome& outcome) {
    // Cleared before anything else, because reject() ignores the user while it is set.
    running_ = false;
    unsetCursor();
    cancel_btn_->setEnabled(true);
    if (!outcome.ok) {
        progress_->hide();
        // file_ is untouched, so pressing the button again repeats the import with the same rows.
        import_btn_->setEnabled(true);
        dialogs().error(this, "Error", "No se importó ningún producto.\n" + qs(outcome.message));
        emit finished_import(false);
        return;
    }
    progress_->setValue(progress_->maximum());
    // Chosen before accept() hides the dialog, so that the message has a visible owner when there
    // is a parent.
    QWidget* owner = parentWidget() ? parentWidget() : this;
    accept();
    dialogs().info(owner, "Éxito", qs(outcome.message));
    emit finished_import(true);
}

}  // namespace vendara::ui
