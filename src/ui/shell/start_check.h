#pragma once
#include <QString>
#include <QStringList>

namespace vendara::ui {

class AppPOS;

// What `vendara-pos --check-start` proves about a start: the fonts were taken, the icons were
// found and render, and the login window came up. A technician (or the package test) runs it
// on a fresh installation; the normal start never goes through here.
struct StartCheck {
    bool fonts_ok = false;
    QString font_family;  // the family the login window really got
    QString fonts_file;   // one of the font files as found
    int icons_found = 0;
    int icons_rendered = 0;
    QString icons_dir;
    QString app_icon;  // the program's own icon (window, tray) when found and drawable
    bool login_shown = false;
    QString translations_file;  // Qt's Spanish texts as loaded; empty when none (English buttons)

    bool ok() const {
        return fonts_ok && icons_found > 0 && icons_rendered == icons_found && !app_icon.isEmpty() && login_shown;
    }
    // One line per finding, in Spanish, the last one the verdict.
    QStringList report() const;
};

// Waits on the event loop until `shell` shows its login window (at most `limit_ms`), then
// looks at its fonts and icons. `fonts_registered` is what register_fonts() answered.
StartCheck check_start(AppPOS& shell, bool fonts_registered, const QString& translations_file,
                       int limit_ms = 20000);

}  // namespace vendara::ui
