/*
 * Builds the system configuration view: a title above a tab widget whose pages are separate
 * classes. The constructor makes the pages, adds them in the order they appear and then gates two
 * of them by permission. Pages receive the database, the shell or the shell's context, according
 * to what they work on. The view keeps pointers to some of them so that callers can reach them.
 */
#include "modules/config/config_module.h"
#include "records/permission.h"
#include "support/permission_gate.h"

#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "modules/config/advanced_tab.h"
#include "modules/config/business_tab.h"
#include "modules/config/fiscal_tab.h"
#include "modules/config/config_widgets.h"
#include "modules/config/modules_tab.h"
#include "modules/config/network_backup_tab.h"
#include "modules/config/payment_methods_tab.h"
#include "modules/config/receipt_printer_tab.h"
#include "modules/config/scale_rules_tab.h"
#include "modules/config/remote_db_tab.h"
#include "modules/config/tax_tab.h"
#include "app_context.h"
#include "database_manager.h"
#include "shell/shell_services.h"
#include "theme/theme.h"

namespace vendara::ui {

// The shell must outlive the view: the menu callback given to ModulesTab holds a reference to it.
ConfigModule::ConfigModule(QWidget* parent, DatabaseManager& db, AuthSystem&, ShellServices& shell) : QFrame(parent) {
    Theme::set_role(this, "card", "transparent");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* title = config_label("Configuración del Sistema", 26, true, "text", this);
    title->setContentsMargins(30, 20, 30, 10);
    v->addWidget(title);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("configTabs");
    tabs_->setDocumentMode(false);
    tabs_->tabBar()->setFont(Theme::font(12, true));
    tabs_->tabBar()->setExpanding(false);
    // The tab bar's own sheet is built from the tokens of the moment: built again when the mode changes.
    auto style_tabs = [this] {
        // %1 to %5 are filled in the order of the arg() call: border, accent background, secondary
        // text, primary, primary hover. %1 serves twice, for the pane's border and for the hover
        // of an unselected tab.
        tabs_->setStyleSheet(QString("QTabWidget#configTabs::pane { border: 1px solid %1; border-radius: 10px; top: -1px; }"
                                     " QTabWidget#configTabs QTabBar::tab { background-color: %2; color: %3;"
                                     " padding: 9px 12px; margin-right: 3px; border-top-left-radius: 8px;"
                                     " border-top-right-radius: 8px; }"
                                     " QTabWidget#configTabs QTabBar::tab:selected { background-color: %4; color: #ffffff; }"
                                     " QTabWidget#configTabs QTabBar::tab:selected:hover { background-color: %5; }"
                                     " QTabWidget#configTabs QTabBar::tab:!selected:hover { background-color: %1; }")
                                 .arg(Theme::BORDER, Theme::BG_ACCENT, Theme::TEXT_SECONDARY, Theme::PRIMARY,
                                      Theme::PRIMARY_HOVER));
    };
    // Called once by hand, because the signal below reports changes and the first sheet is needed
    // now.
    style_tabs();
    // With this as the context object, Qt drops the connection when the view is destroyed, so the
    // lambda cannot run on a dead tabs_.
    connect(Theme::notifier(), &ThemeNotifier::changed, this, style_tabs);
    auto* wrap = new QWidget(this);
    auto* wl = new QVBoxLayout(wrap);
    wl->setContentsMargins(30, 10, 30, 10);
    wl->addWidget(tabs_);
    v->addWidget(wrap, 1);

    // tabs_ is the parent of the pages, so Qt deletes them with it and the pointers kept here need
    // no delete.
    payments_ = new PaymentMethodsTab(tabs_, db);
    business_ = new BusinessTab(tabs_, db);
    // The menu shows or hides the business modules' entries as soon as their switch changes.
    modules_ = new ModulesTab(tabs_, db, [&shell] { shell.refresh_menu(); });
    advanced_ = new AdvancedTab(tabs_, db, shell.context());
    network_ = new NetworkBackupTab(tabs_, shell);
    remote_ = new RemoteDbTab(tabs_, shell);
    tabs_->addTab(payments_, "Métodos de Pago");
    tabs_->addTab(business_, "Datos de Empresa");
    tabs_->addTab(modules_, "Módulos");
    tabs_->addTab(advanced_, "Ajustes Avanzados");
    tabs_->addTab(network_, "Red y Respaldo");
    tabs_->addTab(remote_, "Conexión Híbrida");
    // A page built in place has no pointer kept here; it belongs to the tab widget like the rest.
    tabs_->addTab(new ReceiptPrinterTab(tabs_, db, shell.context()), "Impresora de Tickets");
    tabs_->addTab(new ScaleRulesTab(tabs_, shell.context()), "Balanza");
    fiscal_ = new FiscalTab(tabs_, shell);
    tabs_->addTab(fiscal_, "Impresora Fiscal");
    tabs_->addTab(new TaxTab(tabs_, db), "Impuestos");
    // Backups and the move to a server take permissions of their own.
    gate_tab(tabs_, tabs_->indexOf(network_), db, perm::datos_mantenimiento);
    // gate_tab() takes a position, which indexOf() finds from the page itself, so moving tabs
    // around above cannot gate the wrong one. It must follow the addTab() calls: before them
    // indexOf() returns -1.
    gate_tab(tabs_, tabs_->indexOf(remote_), db, perm::datos_migrar);
}

}  // namespace vendara::ui
