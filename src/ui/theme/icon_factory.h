#pragma once
#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace vendara::ui {

// Lucide icons by name, drawn from their SVG files at any size and colour. The files keep
// stroke="currentColor"; the colour is put in its place before rendering. A name without a
// file, or a file that does not render, gives a null icon, so the widget shows none.
class IconFactory {
public:
    // `folder` holds <name>.svg; by default resources/icons of the program.
    explicit IconFactory(QString folder = QString(), int default_size = 24, QString default_color = "white");

    QPixmap pixmap(const QString& name, int size, const QString& color) const;
    QPixmap pixmap(const QString& name) const { return pixmap(name, default_size_, default_color_); }
    QIcon icon(const QString& name, int size, const QString& color) const;
    QIcon icon(const QString& name) const { return icon(name, default_size_, default_color_); }
    bool has(const QString& name) const;
    const QString& folder() const { return folder_; }

    // The program's icon folder.
    static QString default_folder();

private:
    QString folder_;
    int default_size_;
    QString default_color_;
    mutable QHash<QString, QPixmap> cache_;
};

// The shared renderer of the program (resources/icons, size 24, white).
IconFactory& icons();

}  // namespace vendara::ui
