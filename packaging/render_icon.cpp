// Draws the program's SVG icon as the PNG files of the hicolor theme: render_icon <svg> <out-dir>
// <size>... writes <out-dir>/<size>x<size>/apps/vendara-pos.png for each size.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "uso: render_icon <svg> <carpeta> <tamaño>...\n");
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "render_icon: %s no es un SVG válido\n", argv[1]);
        return 1;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        // atoi gives 0 for text that is not a number, so such an argument ends the run with 2,
        // leaving the sizes already written on disk.
        const int size = std::atoi(argv[i]);
        if (size <= 0) return 2;
        QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has uninitialized pixels; without this, whatever the drawing leaves
        // uncovered would be garbage.
        img.fill(Qt::transparent);
        {
            // The inner block destroys the painter, which ends its work on img, before the image
            // is saved.
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            svg.render(&p, QRectF(0, 0, size, size));
        }
        // Both %2 marks take the size, so 48 gives 48x48/apps under the output folder.
        const QString dir = QString("%1/%2x%2/apps").arg(out).arg(size);
        if (!QDir().mkpath(dir) || !img.save(dir + "/vendara-pos.png", "PNG")) {
            std::fprintf(stderr, "render_icon: no se pudo escribir %s\n", qPrintable(dir));
            return 1;
        }
    }
    return 0;
}
