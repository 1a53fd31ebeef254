/*
 * Builds a form for a remote MySQL/MariaDB server from the stored configuration row and runs the
 * actions under it. Testing, saving and migrating begin with server_settings, which turns the form
 * into a checked target or stops the action; the CSV export goes through the database facade and
 * ignores the form. The connection test runs on a thread of its own and returns to the widgets
 * through post_. The migration lives in a job obtained from the shell, so the page only starts it
 * and redraws itself from the job's state when it signals.
 */
#include "modules/config/remote_db_tab.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTableView>
#include <QVBoxLayout>
#include <thread>

#include "modules/config/config_widgets.h"
#include "modules/config/migration_job.h"
#include "modules/config/migration_model.h"
#include "app_context.h"
#include "database_manager.h"
#include "shell/shell_services.h"
#include "support/gui_post.h"
#include "theme/theme.h"
#include "widgets/dialogs.h"
#include "widgets/native_scrollable_frame.h"
#include "widgets/switch.h"
#include "support/text.h"

namespace vendara::ui {

namespace {
// One entry of the form. The key names the value in the configuration row and is also what field()
// searches for; the fallback is shown when the row has no value, a null or an empty text.
struct FormField {
    const char* key;
    const char* label;
    const char* fallback;
};
// The order here is the order on screen, two per row: index 3 goes to row 1, column 1, and index 4
// stands alone in row 2. server_settings looks these keys up by literal and uses the entries
// without a null check, so a key renamed here must be renamed there too.
const FormField kFields[] = {
    {"db_host", "Servidor / IP", "127.0.0.1"}, {"db_port", "Puerto", "3306"},
    {"db_user", "Usuario", "root"},            {"db_pass", "Contraseña", ""},
    {"db_name", "Nombre de Base de Datos", "pos_hybrid"},
};

// The five files the extraction writes, each by its own export of the facade.
struct Export {
    // Used twice: in the file name, as in export_productos.csv, and in the closing message to the
    // user.
    const char* name;
    // A pointer to a member function, so export_csv can run the exports in one loop; a new export
    // needs this same signature.
    Result (DatabaseManager::*write)(const std::filesystem::path&);
};
const Export kExports[] = {{"productos", &DatabaseManager::export_products_csv},
                           {"ventas", &DatabaseManager::export_sales_csv},
                           {"clientes", &DatabaseManager::export_clients_csv},
                           {"usuarios", &DatabaseManager::export_users_csv},
                           {"categorias", &DatabaseManager::export_categories_csv}};

// Groups thousands the Venezuelan way, so 12345 reads 12.345.
QString count_text(int64_t n) { return QLocale(QLocale::Spanish, QLocale::Venezuela).toString(qlonglong(n)); }
}  // namespace

RemoteDbTab::RemoteDbTab(QWidget* parent, ShellServices& shell)
    : QWidget(parent), shell_(shell), post_(std::make_shared<GuiPost>(this)) {
    QVBoxLayout* v = scrolling_page(this, 40, 30);
    QWidget* in = v->parentWidget();
    v->setSpacing(8);
    v->addWidget(config_label("Configuración de Base de Datos Híbrida (MariaDB/MySQL)", 18, true, "primary", in));
    v->addWidget(config_label("Conecte su sistema a un servidor remoto para sincronización y respaldo en la nube.", 13,
                              false, "secondary", in));
    v->addSpacing(10);

    auto* panel = new QFrame(in);
    panel->setObjectName("remoteForm");
    panel->setStyleSheet(QString("QFrame#remoteForm { background-color: %1; border: 1px solid %2; border-radius: 15px; }")
                             .arg(Theme::BG_ACCENT, Theme::BORDER));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setHorizontalSpacing(15);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // Read once, while the page is built; a change made to the row elsewhere later does not reach
    // an open form.
    Row config = shell_.db().get_config();
    int i = 0;
    for (const FormField& f : kFields) {
        auto* cell = new QWidget(panel);
        auto* cl = new QVBoxLayout(cell);
        cl->setContentsMargins(0, 0, 0, 0);
        cl->setSpacing(4);
        cl->addWidget(config_label(f.label, 12, true, "secondary", cell));
        QLineEdit* e = config_entry(0, cell);
        const Value* val = config.find(f.key);
        // A missing key and a null both become an empty text, which the next line replaces with
        // the fallback. A port cleared by the user and stored empty therefore shows 3306 the next
        // time the page is built.
        QString text = val && !val->is_null() ? qs(val->as_text()) : QString();
        e->setText(text.isEmpty() ? QString(f.fallback) : text);
        if (QString(f.key) == "db_pass") e->setEchoMode(QLineEdit::Password);
        cl->addWidget(e);
        grid->addWidget(cell, i / 2, i % 2);
        // Keeps the entry under its key for field() and store_fields; the widget itself belongs to
        // its cell.
        fields_.emplace_back(f.key, e);
        ++i;
    }
    v->addWidget(panel);

    auto* sync_line = new QHBoxLayout();
    sync_line->setContentsMargins(0, 10, 0, 10);
    sync_line->addWidget(config_label("Habilitar sincronización automática", 14, true, "text", in));
    sync_line->addStretch(1);
    sync_ = new Switch(QString(), in);
    sync_->set_progress_color(QColor(Theme::SUCCESS));
    const Value* sync = config.find("db_sync_enabled");
    // Off unless the stored value exists, is not null and is not zero.
    sync_->setChecked(sync && !sync->is_null() && sync->as_int() != 0);
    sync_line->addWidget(sync_);
    v->addLayout(sync_line);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    test_btn_ = config_button("PROBAR CONEXIÓN", "refresh-cw", "primary", 13, 45, in);
    save_btn_ = config_button("GUARDAR CONFIGURACIÓN", "save", "success", 13, 45, in);
    migrate_btn_ = config_button("MIGRAR A REMOTO", "database", "danger", 13, 45, in);
    export_btn_ = config_button("EXTRAER DATOS (CSV)", "download", "primary", 13, 45, in);
    for (QPushButton* b : {test_btn_, save_btn_, migrate_btn_, export_btn_}) buttons->addWidget(b, 1);
    v->addLayout(buttons);

    // The migration's progress, shown from the first migration of this view on.
    migration_panel_ = new QFrame(in);
    Theme::apply_card_style(migration_panel_);
    auto* ml = new QVBoxLayout(migration_panel_);
    ml->setContentsMargins(15, 12, 15, 12);
    ml->addWidget(config_label("Migración al servidor remoto", 14, true, "text", migration_panel_));
    migration_summary_ = config_label(QString(), 12, false, "secondary", migration_panel_);
    migration_summary_->setWordWrap(true);
    ml->addWidget(migration_summary_);
    // The tab is the model's parent because setModel does not take ownership.
    migration_model_ = new MigrationModel(this);
    migration_table_ = new QTableView(migration_panel_);
    migration_table_->setModel(migration_model_);
    Theme::style_table(migration_table_);
    // The view does not own its delegate either, hence the table as parent.
    migration_table_->setItemDelegate(new ProgressBarDelegate(migration_table_));
    migration_table_->setSelectionMode(QAbstractItemView::NoSelection);
    migration_table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    migration_table_->setShowGrid(false);
    migration_table_->verticalHeader()->hide();
    migration_table_->setMinimumHeight(320);
    auto* head = migration_table_->horizontalHeader();
    // Applies to all sections, so it has to come before the exception for the Tabla column; in the
    // other order it would undo it. The fixed width below holds only because that column no longer
    // stretches.
    head->setSectionResizeMode(QHeaderView::Stretch);
    head->setSectionResizeMode(MigrationModel::Tabla, QHeaderView::Interactive);
    migration_table_->setColumnWidth(MigrationModel::Tabla, 220);
    ml->addWidget(migration_table_);
    // show_job_state brings it back, at the end of this constructor if the job is running or
    // already has a report.
    migration_panel_->hide();
    v->addWidget(migration_panel_);
    v->addStretch(1);

    connect(test_btn_, &QPushButton::clicked, this, &RemoteDbTab::test_connection);
    connect(save_btn_, &QPushButton::clicked, this, &RemoteDbTab::save_configuration);
    connect(migrate_btn_, &QPushButton::clicked, this, &RemoteDbTab::migrate);
    // A migration started from an earlier configuration view still shows here.
    job_ = MigrationJob::of(shell_);
    // Both signals lead to the same slot, which takes nothing from them and reads the job afresh,
    // so progress and end need no separate bookkeeping here.
    connect(job_, &MigrationJob::progressed, this, &RemoteDbTab::show_job_state);
    connect(job_, &MigrationJob::finished, this, &RemoteDbTab::show_job_state);
    // Draws what the job had reached before the connections above existed; without it a page
    // reopened in mid-migration would stay blank until the next signal.
    show_job_state();
    connect(export_btn_, &QPushButton::clicked, this, &RemoteDbTab::export_csv);
}

// A test thread may still be running with its own share of post_ and a lambda that holds a raw
// pointer to this tab, so the link is cut before the widgets go.
RemoteDbTab::~RemoteDbTab() { post_->detach(); }

// Returns nullptr for a key that is not in kFields.
QLineEdit* RemoteDbTab::field(const QString& key) const {
    for (const auto& [k, e] : fields_)
        if (k == key) return e;
    return nullptr;
}

// Reads the form without storing anything. Texts are trimmed just as store_fields trims them, so
// the values used and the values stored agree.
std::optional<MySQLTarget> RemoteDbTab::server_settings() {
    MySQLTarget t;
    t.host = field("db_host")->text().trimmed().toStdString();
    QString port = field("db_port")->text().trimmed();
    // An empty port is accepted as the usual 3306 and raises no error.
    if (port.isEmpty()) {
        t.port = 3306;
    } else {
        bool ok = false;
        int p = port.toInt(&ok);
        // Text such as 33a6 fails the conversion, while 0 and 70000 convert but fall outside the
        // range; these all end in the error box and no target.
        if (!ok || p < 1 || p > 65535) {
            dialogs().error(this, "Error", "El puerto debe ser un número entero entre 1 y 65535.");
            return std::nullopt;
        }
        t.port = p;
    }
    t.user = field("db_user")->text().trimmed().toStdString();
    t.password = field("db_pass")->text().trimmed().toStdString();
    t.database = field("db_name")->text().trimmed().toStdString();
    return t;
}

// Writes the fields one by one and goes on after a refusal, so some may be stored while others are
// not. An empty list means they were all accepted.
QStringList RemoteDbTab::store_fields() {
    QStringList failures;
    for (const auto& [key, e] : fields_) {
        Result r = shell_.db().update_config(key.toStdString(), e->text().trimmed().toStdString());
        if (!r.ok) failures << qs(r.message);
    }
    return failures;
}

// The port is checked before anything is stored, so a form with a bad port leaves the
// configuration row untouched. Refused writes only raise a warning and the test still goes ahead.
void RemoteDbTab::test_connection() {
    auto target = server_settings();
    if (!target) return;
    QStringList failures = store_fields();
    if (!failures.isEmpty()) dialogs().warning(this, "Aviso", failures.join("\n"));
    // Stays disabled until the posted answer enables it again, which keeps a second test from
    // starting while one is under way.
    test_btn_->setEnabled(false);
    test_btn_->setText("CONECTANDO...");
    // The thread is detached and can outlast this tab, so it gets copies of the context pointer,
    // post_ and the target instead of reaching them through members.
    auto ctx = shell_.context_ptr();
    auto post = post_;
    // The form's own values are tested, so a password the credential store could not keep is
    // still tried. The server's answer comes within its 5 s limit.
    std::thread([ctx, post, t = *target, self = this] {
        // Runs off the GUI thread and must not touch a widget; what uses self belongs in the
        // lambda posted below.
        Result r = ctx->db->test_mysql_connection(t);
        post->post([self, r] {
            self->test_btn_->setEnabled(true);
            self->test_btn_->setText("PROBAR CONEXIÓN");
            if (r.ok) dialogs().info(self, "Prueba de Conexión", qs(r.message));
            else dialogs().error(self, "Error", qs(r.message));
        });
    }).detach();
}

// Writes to two places: the configuration row, with the fields and the sync switch, and
// settings.json, which the next start uses to connect. The outcome of the second decides between
// error and success; refusals by the row alone give a warning.
void RemoteDbTab::save_configuration() {
    auto target = server_settings();
    if (!target) return;
    QStringList failures = store_fields();
    Result sync = shell_.db().update_config("db_sync_enabled", sync_->isChecked() ? 1 : 0);
    if (!sync.ok) failures << qs(sync.message);
    Result saved = shell_.context().save_mysql_config(mysql_section(*target));
    if (!saved.ok) {
        // Put first because it explains the error being shown; refusals by the configuration row
        // follow it. Fields the row accepted stay stored even on this path.
        failures.prepend(qs(saved.message));
        dialogs().error(this, "Error",
                        "La configuración del servidor no se guardó; el próximo inicio seguirá usando la base de "
                        "datos actual.\n\n" +
                            failures.join("\n"));
        return;
    }
    if (!failures.isEmpty()) {
        dialogs().warning(this, "Aviso",
                          "Configuración híbrida guardada en settings.json, pero no todos los campos del formulario "
                          "se guardaron:\n" +
                              failures.join("\n"));
        return;
    }
    dialogs().info(this, "Éxito",
                   "Configuración híbrida guardada en settings.json.\nReinicie la aplicación para conectar al nuevo "
                   "servidor.");
}

// Uses the form's values as they stand and does not store them. Nothing is started without a valid
// port and an explicit yes.
void RemoteDbTab::migrate() {
    auto target = server_settings();
    if (!target) return;
    if (!dialogs().ask_yes_no(this, "Confirmar Migración",
                              "ADVERTENCIA: Esta operación copiará TODOS los datos actuales al servidor remoto.\n"
                              "Se borrarán/reemplazarán las tablas en el destino si ya existen.\n\n"
                              "¿Está completamente seguro de copiar sus datos locales al servidor remoto?"))
        return;
    // When the job declines to start, the page keeps what it was showing.
    if (!job_->start(*target)) return;
    // Clears the previous run's rows by hand, since show_job_state leaves the model alone while
    // the job has no tables yet.
    migration_model_->set_tables({});
    migration_summary_->setText("Conectando con el servidor...");
    show_job_state();
}

// Can be called at any moment, as it derives the button, panel and table from the job alone. The
// model is filled before the summary is written because both summary methods read their totals
// from it.
void RemoteDbTab::show_job_state() {
    const bool running = job_->running();
    migrate_btn_->setEnabled(!running);
    migrate_btn_->setText(running ? "MIGRANDO..." : "MIGRAR A REMOTO");
    if (running || job_->last_report()) migration_panel_->show();
    if (!job_->tables().empty()) migration_model_->set_tables(job_->tables());
    if (running) {
        // Until the job lists its tables, the summary keeps the connecting text set by migrate.
        if (!job_->tables().empty()) show_migration_progress();
    } else if (job_->last_report()) {
        show_migration_result(*job_->last_report());
    }
}

void RemoteDbTab::show_migration_progress() {
    const auto* m = migration_model_;
    // The table being copied is the one after those done: with 4 of 12 done it says 5 of 12. The
    // minimum holds it at 12 of 12 once they are all done.
    migration_summary_->setText(QString("Copiando tabla %1 de %2 — %3 de %4 filas")
                                    .arg(std::min(m->done_tables() + 1, m->rowCount()))
                                    .arg(m->rowCount())
                                    .arg(count_text(m->copied_rows()), count_text(m->total_rows())));
    // The panel in sight on the page (it sits under the form), and the table being copied in it.
    for (QWidget* p = migration_panel_->parentWidget(); p; p = p->parentWidget())
        if (auto* page = qobject_cast<NativeScrollableFrame*>(p)) {
            // Once the page has laid out the panel just shown.
            QPointer<QWidget> panel = migration_panel_;
            // With the page as context the call is dropped if the page is destroyed first, and the
            // QPointer covers the panel going away on its own.
            QTimer::singleShot(0, page, [page, panel] {
                if (panel) page->ensureWidgetVisible(panel, 0, 0);
            });
            // Only the nearest scrolling ancestor is moved.
            break;
        }
    for (int r = 0; r < m->rowCount(); ++r) {
        // A negative remote_rows is taken as not finished yet, so the first such row is the one to
        // bring into view; later rows may be negative too, hence the break. With none left the
        // table does not scroll.
        if (m->tables()[r].remote_rows < 0) {
            migration_table_->scrollTo(migration_model_->index(r, 0));
            break;
        }
    }
}

// On failure only the summary changes, so the rows reached so far stay visible in the table.
void RemoteDbTab::show_migration_result(const MigrationReport& report) {
    if (!report.result.ok) {
        migration_summary_->setText("La migración no terminó: " + qs(report.result.message));
        return;
    }
    int64_t inserted = 0;
    // Adds up the rows the server gained, so tables with 100 and 50 inserted give 150. The local
    // total beside it comes from the model, not from the report.
    for (const auto& t : report.tables) inserted += t.inserted;
    migration_summary_->setText(QString("Migración terminada: %1 tablas, %2 filas locales, %3 filas nuevas en el servidor.")
                                    .arg(report.tables.size())
                                    .arg(count_text(migration_model_->total_rows()), count_text(inserted)));
}

// Closing the folder dialog or getting an empty path ends it quietly. The exports run one after
// another on the calling thread, and one that fails does not stop the rest.
void RemoteDbTab::export_csv() {
    auto folder = dialogs().pick_folder(this, "Seleccione carpeta para exportar datos");
    if (!folder || folder->isEmpty()) return;
    QStringList done, files, failed;
    for (const Export& x : kExports) {
        std::filesystem::path file = std::filesystem::path(folder->toStdString()) / ("export_" + std::string(x.name) + ".csv");
        Result r = (shell_.db().*x.write)(file);
        if (r.ok) {
            done << x.name;
            files << qs(file.string());
        } else {
            failed << QString(x.name) + ": " + qs(r.message);
        }
    }
    // Reached only when no export succeeded; a single file written is enough for the detailed
    // message below.
    if (done.isEmpty()) {
        dialogs().error(this, "Error", "No se pudieron exportar los datos. Verifique la conexión.");
        return;
    }
    QString text = "Se han exportado las siguientes tablas:\n" + done.join(", ") + "\n\nUbicación: " + *folder +
                   "\n\nArchivos escritos:\n" + files.join("\n");
    // A partial export still ends in the information box, with the refused tables and their
    // reasons added at the end.
    if (!failed.isEmpty()) text += "\n\nNo se exportaron:\n" + failed.join("\n");
    dialogs().info(this, "Éxito", text);
}

}  // namespace vendara::ui
