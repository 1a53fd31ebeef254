/*
 * Builds the page for the data folder, the backups, compaction, updates and the factory reset, and
 * carries out what its buttons ask. The handlers go through the shell, to its context, settings or
 * database, and report in dialogs. Compaction works on a thread of its own and returns through
 * post_, the update check answers by callback, and the folder changes and the reset run directly
 * in the click. A successful change of data folder or reset ends the program. Backup and restore
 * are only connected here and share post_ with the rest.
 */
#include "modules/config/network_backup_tab.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <thread>

#include "modules/config/config_widgets.h"
#include "app_context.h"
#include "database_manager.h"
#include "shell/shell_services.h"
#include "support/gui_post.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "util/constants.h"
#include "widgets/dialogs.h"
#include "widgets/native_scrollable_frame.h"
#include "support/text.h"

namespace vendara::ui {

namespace {
// The frame belongs to `parent`, so callers need not delete it.
QFrame* card(QWidget* parent) {
    auto* c = new QFrame(parent);
    Theme::apply_card_style(c);
    return c;
}
}  // namespace

NetworkBackupTab::NetworkBackupTab(QWidget* parent, ShellServices& shell)
    : QWidget(parent), shell_(shell), post_(std::make_shared<GuiPost>(this)) {
    // scrolling_page() gives the layout to fill; the widget that carries it becomes the parent of
    // the sections, so they scroll with the page.
    QVBoxLayout* v = scrolling_page(this, 30, 20);
    QWidget* in = v->parentWidget();
    v->setSpacing(6);

    // 1. The data folder.
    v->addWidget(config_label("Conectividad y Red Local", 18, true, "primary", in));
    v->addWidget(config_label("Para compartir la base de datos, coloque el archivo en una carpeta compartida de red.",
                              12, false, "muted", in));
    auto* c1 = card(in);
    auto* c1l = new QVBoxLayout(c1);
    c1l->setContentsMargins(20, 15, 20, 15);
    c1l->addWidget(config_label("Ruta de Datos Actual:", 12, true, "text", c1));
    data_path_ = config_label(qs(shell_.db().db_path), 11, false, "secondary", c1);
    // Lets the operator select and copy the path, for instance to set up another terminal.
    data_path_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    data_path_->setWordWrap(true);
    c1l->addWidget(data_path_);
    data_dir_btn_ = config_button(" Cambiar Ubicación de Datos (Red)", "share-2", "primary", 13, 40, c1);
    c1l->addWidget(data_dir_btn_, 0, Qt::AlignLeft);
    v->addWidget(c1);
    v->addSpacing(20);

    // 2. The backup folder.
    v->addWidget(config_label("Respaldo de Seguridad (nube o unidad externa)", 18, true, "primary", in));
    v->addWidget(config_label("Sincronice sus respaldos con Google Drive seleccionando la carpeta compartida.", 12,
                              false, "muted", in));
    auto* c2 = card(in);
    auto* c2l = new QVBoxLayout(c2);
    c2l->setContentsMargins(20, 15, 20, 15);
    c2l->addWidget(config_label("Carpeta de Respaldo:", 12, true, "text", c2));
    auto* row = new QHBoxLayout();
    backup_entry_ = config_entry(500, c2);
    auto settings = shell_.context().settings_file().load();
    // get<std::string>() throws on a value of another type; with this check a wrong entry in the
    // settings leaves the field empty and the page still opens.
    if (settings.contains("backup_dir") && settings["backup_dir"].is_string())
        backup_entry_->setText(qs(settings["backup_dir"].get<std::string>()));
    row->addWidget(backup_entry_);
    backup_btn_ = new QPushButton(" Seleccionar Carpeta", c2);
    backup_btn_->setObjectName("pickBackup");
    backup_btn_->setFont(Theme::font(12, true));
    backup_btn_->setIcon(icons().icon("folder", 18, Theme::TEXT_SECONDARY));
    backup_btn_->setIconSize(QSize(18, 18));
    backup_btn_->setFixedHeight(Theme::INPUT_HEIGHT);
    backup_btn_->setCursor(Qt::PointingHandCursor);
    // Selecting by object name is more specific than a plain QPushButton rule, so this look wins
    // over a general button style.
    backup_btn_->setStyleSheet(QString("QPushButton#pickBackup { background: transparent; color: %1; border: 1px solid %2;"
                                       " border-radius: 10px; padding: 4px 14px; }"
                                       " QPushButton#pickBackup:hover { background: %3; }")
                                   .arg(Theme::TEXT_SECONDARY, Theme::BORDER_STRONG, Theme::BG_ACCENT));
    row->addWidget(backup_btn_);
    row->addStretch(1);
    c2l->addLayout(row);
    // Created empty; refresh_backup_note() writes the text, which depends on the current plan.
    backup_note_ = config_label(QString(), 11, false, "muted", c2);
    backup_note_->setWordWrap(true);
    c2l->addWidget(backup_note_);
    auto* actions = new QHBoxLayout();
    backup_now_btn_ = config_button(" RESPALDAR AHORA", "save", "primary", 12, 40, c2);
    restore_btn_ = config_button(" RESTAURAR", "history", "primary", 12, 40, c2);
    actions->addWidget(backup_now_btn_);
    actions->addWidget(restore_btn_);
    actions->addStretch(1);
    c2l->addLayout(actions);
    v->addWidget(c2);
    v->addSpacing(20);

    // 3. Compaction: a large store that lost many rows gets its space back; it is never done at
    // start, so the window never waits for it.
    v->addWidget(config_label("Mantenimiento de la Base de Datos", 18, true, "primary", in));
    auto* cm = card(in);
    auto* cml = new QHBoxLayout(cm);
    cml->setContentsMargins(20, 15, 20, 15);
    auto* cm_text = config_label("Compacta el archivo y recupera el espacio libre. En una base grande puede tardar "
                                 "unos minutos; mientras tanto las demás terminales esperan.",
                                 12, false, "secondary", cm);
    cm_text->setWordWrap(true);
    // The stretch gives the text the free width, where it wraps, and leaves the button at its own
    // size.
    cml->addWidget(cm_text, 1);
    compact_btn_ = config_button(" COMPACTAR BASE DE DATOS", "database", "primary", 12, 40, cm);
    cml->addWidget(compact_btn_);
    v->addWidget(cm);
    v->addSpacing(20);

    // 4. Versions.
    v->addWidget(config_label("Control de Versiones y Actualizaciones", 18, true, "primary", in));
    auto* c3 = card(in);
    auto* c3l = new QHBoxLayout(c3);
    c3l->setContentsMargins(20, 15, 20, 15);
    c3l->addWidget(config_label(QString("Versión Actual: v") + vendara::VERSION, 13, true, "text", c3));
    c3l->addStretch(1);
    update_btn_ = config_button(" BUSCAR ACTUALIZACIÓN", "refresh-cw", "primary", 12, 40, c3);
    c3l->addWidget(update_btn_);
    v->addWidget(c3);
    v->addSpacing(40);

    // 5. The danger zone.
    v->addWidget(config_label("Zona de Peligro", 18, true, "danger", in));
    auto* danger = new QFrame(in);
    danger->setObjectName("dangerZone");
    // The rule names the frame because QLabel is itself a QFrame: a plain QFrame selector would
    // put the red border around the labels inside as well.
    danger->setStyleSheet(QString("QFrame#dangerZone { border: 1px solid %1; border-radius: 12px; background: transparent; }")
                              .arg(Theme::DANGER));
    auto* dl = new QHBoxLayout(danger);
    dl->setContentsMargins(20, 15, 20, 15);
    auto* texts = new QVBoxLayout();
    texts->addWidget(config_label("Restablecimiento de Fábrica", 13, true, "danger", danger));
    auto* warn = config_label("Esta acción eliminará PERMANENTEMENTE todos los productos, clientes, ventas y "
                              "configuraciones operativas.\nSolo se conservan los usuarios, los datos de la empresa y "
                              "los métodos de pago.",
                              12, false, "secondary", danger);
    warn->setWordWrap(true);
    texts->addWidget(warn);
    dl->addLayout(texts, 1);
    reset_btn_ = config_button(" BORRAR TODOS LOS DATOS", "trash-2", "danger", 12, 45, danger);
    dl->addWidget(reset_btn_);
    v->addWidget(danger);
    // Takes up the height left over, so the sections stay together at the top of a tall window.
    v->addStretch(1);

    // Must follow the building of the page, since it writes to backup_note_.
    refresh_backup_note();
    connect(data_dir_btn_, &QPushButton::clicked, this, &NetworkBackupTab::change_data_dir);
    connect(backup_btn_, &QPushButton::clicked, this, &NetworkBackupTab::choose_backup_dir);
    connect(compact_btn_, &QPushButton::clicked, this, &NetworkBackupTab::compact_database);
    connect(update_btn_, &QPushButton::clicked, this, &NetworkBackupTab::check_updates);
    connect(reset_btn_, &QPushButton::clicked, this, &NetworkBackupTab::factory_reset);
    connect(backup_now_btn_, &QPushButton::clicked, this, &NetworkBackupTab::backup_now);
    connect(restore_btn_, &QPushButton::clicked, this, &NetworkBackupTab::restore_backup);
}

// Takes the folder and the number of copies from the plan and not from the entry field, so the
// note tells where backups really go. It has to be called again after a change to the backup
// folder.
void NetworkBackupTab::refresh_backup_note() {
    BackupPlan plan = shell_.context().backup_plan();
    QString folder = qs(shell_.db().backup_folder(plan).string());
    backup_note_->setText(QString("Una vez al día, al primer cierre de caja (o al salir), se guarda un respaldo "
                                  "comprimido en %1 cuando hubo cambios; se conservan los %2 más recientes y uno por mes.")
                              .arg(folder)
                              .arg(plan.keep));
}

// Saves the new folder and closes the program; the open database is not switched while running. No
// files are moved: the message leaves that to the operator, who is told before the setting is
// written.
void NetworkBackupTab::change_data_dir() {
    auto folder = dialogs().pick_folder(this, "Seleccionar nueva carpeta de datos POS");
    // Cancelling the picker, or an empty path, leaves the setting as it was.
    if (!folder || folder->isEmpty()) return;
    dialogs().info(this, "Importante",
                   "Para aplicar el cambio de ruta, la aplicación se cerrará. \n\n"
                   "Asegúrese de mover sus archivos actuales a la nueva ubicación.");
    try {
        shell_.context().save_setting("data_dir", folder->toStdString());
    } catch (const std::exception& e) {
        // The program keeps running on the old folder.
        dialogs().error(this, "Error", QString("No se pudo guardar la nueva ubicación: %1").arg(e.what()));
        return;
    }
    // Reached only when the setting was saved.
    shell_.quit_app();
}

// Unlike a change of data folder this asks for no restart: the setting is saved and the note is
// rebuilt from a fresh plan.
void NetworkBackupTab::choose_backup_dir() {
    auto folder = dialogs().pick_folder(this, "Seleccionar carpeta de Google Drive o Local");
    if (!folder || folder->isEmpty()) return;
    backup_entry_->setText(*folder);
    try {
        shell_.context().save_setting("backup_dir", folder->toStdString());
    } catch (const std::exception& e) {
        dialogs().error(this, "Error", QString("No se pudo guardar la carpeta de respaldo: %1").arg(e.what()));
        return;
    }
    // Skipped when saving failed, so the note goes on naming the folder in use.
    refresh_backup_note();
}

// Closures from compaction, backup and restore carry a raw pointer to this tab, hence the detach
// before it goes. Those tasks hold their own reference to the GuiPost, so it still exists when
// they end after the tab.
NetworkBackupTab::~NetworkBackupTab() { post_->detach(); }

// Compacts on a separate thread because a large database can take minutes and the window has to
// stay responsive.
void NetworkBackupTab::compact_database() {
    if (!dialogs().ask_yes_no(this, "Confirmar",
                              "¿Compactar la base de datos ahora?\nLas ventas de otras terminales esperarán hasta que "
                              "termine."))
        return;
    // Blocked for the whole run, so a second click cannot start another compaction from this tab;
    // the posted closure releases it whatever the outcome.
    compact_btn_->setEnabled(false);
    compact_btn_->setText(" COMPACTANDO...");
    // The worker shares ownership of the context, so the database stays available to it even if
    // the tab is closed meanwhile.
    auto ctx = shell_.context_ptr();
    auto post = post_;
    std::thread([ctx, post, self = this] {
        // Only the database call runs on the worker. Qt widgets may be used from the GUI thread
        // alone, so the button and the dialogs wait for the posted closure.
        Result r = ctx->db->vacuum_database();
        post->post([self, r] {
            self->compact_btn_->setEnabled(true);
            self->compact_btn_->setText(" COMPACTAR BASE DE DATOS");
            if (r.ok) dialogs().info(self, "Éxito", qs(r.message));
            else dialogs().error(self, "Error", "No se pudo compactar la base de datos: " + qs(r.message));
        });
    }).detach();
}

void NetworkBackupTab::check_updates() {
    update_btn_->setEnabled(false);
    update_btn_->setText(" BUSCANDO...");
    // A QPointer turns null when the button is destroyed, so an answer that comes after the tab
    // was closed is ignored; a plain pointer would dangle.
    QPointer<QPushButton> button = update_btn_;
    // The callback brings no result with it: all it does here is give the button back.
    shell_.check_for_updates_now([button] {
        if (!button) return;
        button->setEnabled(true);
        button->setText(" BUSCAR ACTUALIZACIÓN");
    });
}

// Asks twice, closes the module windows, empties the database and ends the program, in that order.
// A "no" to either question returns before anything has been touched.
void NetworkBackupTab::factory_reset() {
    if (!dialogs().ask_yes_no(this, "⚠️ ADVERTENCIA CRÍTICA",
                              "¿ESTÁ COMPLETAMENTE SEGURO?\n\n"
                              "Se eliminarán TODOS los datos de:\n"
                              "- Inventario y Productos\n"
                              "- Clientes y Cuentas por Cobrar\n"
                              "- Historial de Ventas y Caja\n"
                              "- Recetas y Mesas\n\n"
                              "Esta acción NO SE PUEDE DESHACER."))
        return;
    if (!dialogs().ask_yes_no(this, "Última Confirmación", "¿Realmente desea borrar TODO el sistema?")) return;
    try {
        // Open module windows may be showing rows that are about to go, so they close first. An
        // exception from closing them is dropped, so it does not stop a reset that was confirmed
        // twice.
        shell_.close_module_windows();
    } catch (...) {
    }
    Result r = shell_.db().factory_reset();
    // A failed reset leaves the program running, though the module windows may already be closed.
    if (!r.ok) {
        dialogs().error(this, "Error", qs(r.message));
        return;
    }
    dialogs().info(this, "Sistema Reiniciado",
                   qs(r.message) + "\nLa aplicación se cerrará ahora para prevenir corrupción de memoria.");
    // The program does not go on after a reset, so nothing it had loaded earlier is used against
    // the emptied database.
    shell_.end_process(0);
}

}  // namespace vendara::ui
