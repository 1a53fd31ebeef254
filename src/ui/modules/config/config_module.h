/*
 * Declares the frame that holds the configuration tabs and lets callers reach the tab widget and
 * seven of its pages.
 */
#pragma once
#include <QFrame>

class QTabWidget;

namespace vendara {
class AuthSystem;
class DatabaseManager;
}  // namespace vendara

namespace vendara::ui {

// Forward declarations are enough for pointers and references; code that calls a page's methods
// must include that page's own header.
class ShellServices;
class AdvancedTab;
class BusinessTab;
class FiscalTab;
class ModulesTab;
class NetworkBackupTab;
class PaymentMethodsTab;
class RemoteDbTab;

// The administrators' configuration view: payment methods, business data, module switches,
// advanced settings, data location and backups, and the remote database.
class ConfigModule : public QFrame {
    Q_OBJECT
public:
    ConfigModule(QWidget* parent, DatabaseManager& db, AuthSystem& auth, ShellServices& shell);

    // The getters lend pointers: the widgets belong to Qt's parent tree and die with this frame,
    // so callers must not delete them.
    QTabWidget* tabs() const { return tabs_; }
    PaymentMethodsTab* payment_tab() const { return payments_; }
    BusinessTab* business_tab() const { return business_; }
    ModulesTab* modules_tab() const { return modules_; }
    AdvancedTab* advanced_tab() const { return advanced_; }
    NetworkBackupTab* network_tab() const { return network_; }
    RemoteDbTab* remote_tab() const { return remote_; }
    FiscalTab* fiscal_tab() const { return fiscal_; }

private:
    QTabWidget* tabs_;
    PaymentMethodsTab* payments_;
    BusinessTab* business_;
    ModulesTab* modules_;
    AdvancedTab* advanced_;
    NetworkBackupTab* network_;
    RemoteDbTab* remote_;
    FiscalTab* fiscal_ = nullptr;
};

}  // namespace vendara::ui
