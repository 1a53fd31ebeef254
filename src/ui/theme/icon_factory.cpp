/*
 * Renders named SVG icons in a requested size and colour. A request checks the name, looks in the
 * cache, then reads the file, puts the colour in and renders it; icon() wraps the resulting
 * pixmap. Failures give null results and are not cached, so a later request tries the file again.
 */
#include "theme/icon_factory.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

#include "settings/app_paths.h"

namespace vendara::ui {

IconFactory::IconFactory(QString folder, int default_size, QString default_color)
    : folder_(folder.isEmpty() ? default_folder() : std::move(folder)),
      default_size_(default_size),
      default_color_(std::move(default_color)) {}

QString IconFactory::default_folder() {
    return QString::fromStdString(vendara::resource_path("resources/icons").string());
}

bool IconFactory::has(const QString& name) const {
    if (name.isEmpty() || name.contains('/') || name.contains("..")) return false;
    return QFileInfo::exists(folder_ + "/" + name + ".svg");
}

QPixmap IconFactory::pixmap(const QString& name, int size, const QString& color) const {
    if (size <= 0 || !has(name)) return {};
    const QString key = name + "|" + QString::number(size) + "|" + color;
    if (auto it = cache_.constFind(key); it != cache_.constEnd()) return *it;

    QFile f(folder_ + "/" + name + ".svg");
    if (!f.open(QIODevice::ReadOnly)) return {};
    QByteArray svg = f.readAll();
    svg.replace("currentColor", color.toUtf8());
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) return {};

    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    // On a display with ratio 2, a 24 pixel icon is drawn on 48 by 48 real pixels and still takes
    // up 24 in the layout.
    QPixmap pm(QSize(size, size) * dpr);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(0, 0, size * dpr, size * dpr));
    }
    // Set after painting: had it been set before, the painter would scale by the ratio as well and
    // size * dpr would be too large.
    pm.setDevicePixelRatio(dpr);
    cache_.insert(key, pm);
    return pm;
}

QIcon IconFactory::icon(const QString& name, int size, const QString& color) const {
    QPixmap pm = pixmap(name, size, color);
    if (pm.isNull()) return {};
    QIcon ic;
    // The same image for every state, so a disabled or active button keeps the asked colour.
    for (auto mode : {QIcon::Normal, QIcon::Active, QIcon::Selected, QIcon::Disabled}) ic.addPixmap(pm, mode);
    return ic;
}

IconFactory& icons() {
    static IconFactory f;
    return f;
}

}  // namespace vendara::ui
