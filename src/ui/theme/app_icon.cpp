/*
 * Draws the program's icon from a built-in SVG on the first call, once for each listed size, and
 * hands out that same icon afterwards. An SVG that does not load leaves the icon empty for the
 * rest of the run.
 */
#include "theme/app_icon.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace vendara::ui {

const QList<int>& app_icon_sizes() {
    static const QList<int> sizes = {16, 22, 24, 32, 48, 64, 128, 256};
    return sizes;
}

QIcon app_icon() {
    static QIcon icon = [] {
        QIcon ic;
        QSvgRenderer svg(QStringLiteral(":/vendara/vendara-pos.svg"));
        if (!svg.isValid()) return ic;
        for (int size : app_icon_sizes()) {
            QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            svg.render(&p, QRectF(0, 0, size, size));
            // Painting has to end before the image is turned into a pixmap.
            p.end();
            ic.addPixmap(QPixmap::fromImage(img));
        }
        return ic;
    }();
    return icon;
}

}  // namespace vendara::ui
