#include "shell/tray.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

#include "settings/app_paths.h"

namespace vendara::ui {

QIcon Tray::image() {
    QString path = QString::fromStdString(vendara::resource_path("assets/icono.ico").string());
    if (QFile::exists(path)) {
        QIcon ic(path);
        if (!ic.isNull() && !ic.availableSizes().isEmpty()) return ic;
    }
    // The program's own icon, the one its menu entry shows.
    const QString own = QString::fromStdString(vendara::resource_path("resources/vendara-pos.svg").string());
    if (QFile::exists(own)) {
        QIcon ic(own);
        if (!ic.isNull()) return ic;
    }
    QImage img(64, 64, QImage::Format_RGB32);
    img.fill(QColor(31, 119, 180));
    QPainter p(&img);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(16);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QPoint(10, 20 + p.fontMetrics().ascent()), "POS");
    p.end();
    return QIcon(QPixmap::fromImage(img));
}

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

Tray::~Tray() { delete menu_; }

bool Tray::available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void Tray::show() {
    if (available()) icon_->show();
}

void Tray::hide() { icon_->hide(); }

}  // namespace vendara::ui
