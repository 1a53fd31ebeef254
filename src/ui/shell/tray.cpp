/*
 * Builds the system tray icon with its two-entry menu and turns menu picks and clicks on the icon
 * into show_requested and quit_requested, leaving the action itself to whoever connects those
 * signals.
 */
#include "shell/tray.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

#include "settings/app_paths.h"
#include "theme/app_icon.h"

namespace vendara::ui {

QIcon Tray::image() { return app_icon(); }

Tray::Tray(QObject* parent) : QObject(parent) {
    menu_ = new QMenu();
    show_ = menu_->addAction("Mostrar App");
    quit_ = menu_->addAction("Salir Totalmente");
    connect(show_, &QAction::triggered, this, &Tray::show_requested);
    connect(quit_, &QAction::triggered, this, &Tray::quit_requested);
    icon_ = new QSystemTrayIcon(image(), this);
    icon_->setObjectName("ROV_IVO");
    icon_->setToolTip("Sistema POS Modular");
    icon_->setContextMenu(menu_);
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::DoubleClick || r == QSystemTrayIcon::Trigger) emit show_requested();
    });
}

// The icon is a child and goes with this object, but a QMenu takes only a widget as parent, so the
// menu is deleted by hand.
Tray::~Tray() { delete menu_; }

bool Tray::available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void Tray::show() {
    if (available()) icon_->show();
}

void Tray::hide() { icon_->hide(); }

}  // namespace vendara::ui
