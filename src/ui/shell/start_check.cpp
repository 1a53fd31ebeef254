/*
 * Waits for the login window, then tries the fonts and icons and words the result in Spanish.
 * check_start fills a StartCheck and report() turns it into lines, the last one taken from ok().
 * The translations get a line but don't count in that verdict.
 */
#include "shell/start_check.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontInfo>
#include <QIcon>
#include <QThread>

#include "settings/app_paths.h"
#include "shell/app_pos.h"
#include "theme/theme.h"

namespace vendara::ui {

QStringList StartCheck::report() const {
    QStringList lines;
    lines << (fonts_ok ? QString("Fuentes: %1 (%2)").arg(font_family, fonts_file)
                       : QString("Fuentes: no encontradas (la ventana usa %1; se buscó %2)").arg(font_family, fonts_file));
    lines << QString("Iconos: %1 de %2 dibujados en %3").arg(icons_rendered).arg(icons_found).arg(icons_dir);
    lines << (app_icon.isEmpty() ? QString("Icono del programa: no encontrado") : QString("Icono del programa: %1").arg(app_icon));
    lines << (translations_file.isEmpty() ? QString("Traducciones de Qt: no encontradas")
                                          : QString("Traducciones de Qt: %1").arg(translations_file));
    lines << (login_shown ? QString("Ventana de acceso: visible") : QString("Ventana de acceso: no apareció"));
    lines << (ok() ? QString("Comprobación de inicio: correcta") : QString("Comprobación de inicio: con fallos"));
    return lines;
}

StartCheck check_start(AppPOS& shell, bool fonts_registered, const QString& translations_file, int limit_ms) {
    StartCheck out;
    out.translations_file = translations_file;
    QElapsedTimer clock;
    clock.start();
    auto shown = [&shell] { return shell.login_screen() && shell.login_screen()->isVisible(); };
    // Pending events are handled here, since the window can't appear without them; the short sleep
    // keeps the wait from using a whole core.
    while (!shown() && clock.elapsed() < limit_ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    out.login_shown = shown();

    out.fonts_file = QString::fromStdString(vendara::resource_path("resources/fonts/Montserrat-Regular.ttf").string());
    // Without a login window the shell's own font is examined, so the report still names a family.
    QWidget* probe = out.login_shown ? static_cast<QWidget*>(shell.login_screen()) : static_cast<QWidget*>(&shell);
    out.font_family = QFontInfo(probe->font()).family();
    // Registering is not enough: Qt quietly substitutes another family, so the one really in use
    // is compared.
    out.fonts_ok = fonts_registered && out.font_family == Theme::FONT_FAMILY;

    out.icons_dir = shell.icons().folder();
    const QStringList files = QDir(out.icons_dir).entryList({"*.svg"}, QDir::Files, QDir::Name);
    out.icons_found = static_cast<int>(files.size());
    // The icon name is the file name without ".svg": "lock.svg" is asked for as "lock".
    for (const QString& f : files)
        if (!shell.icons().pixmap(f.chopped(4), 24, "#000000").isNull()) ++out.icons_rendered;

    const QString own = QString::fromStdString(vendara::resource_path("resources/vendara-pos.svg").string());
    // The file must also draw; otherwise app_icon stays empty and ok() fails.
    if (QFile::exists(own) && !QIcon(own).pixmap(48, 48).isNull()) out.app_icon = own;
    return out;
}

}  // namespace vendara::ui
