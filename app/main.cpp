#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>

#include "shell/app_pos.h"
#include "theme/theme.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Qt's own texts (standard buttons, file dialogs, edit menus) in Spanish, like the rest.
    QTranslator qt_spanish;
    if (qt_spanish.load(QLocale(QLocale::Spanish), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qt_spanish);
    // Closing the main window only hides it; the program ends from the tray (or the close prompt).
    app.setQuitOnLastWindowClosed(false);
    QApplication::setStyle("Fusion");
    vendara::ui::register_fonts();
    QApplication::setFont(vendara::ui::Theme::font(vendara::ui::Theme::FONT_SIZE_NORMAL));

    auto shell = vendara::ui::start_shell();
    if (!shell) return 1;
    shell->show();
    int code = app.exec();
    // The rate and update threads may still be waiting on the network: end at once, as the
    // shutdown promises, instead of waiting for them.
    std::fflush(nullptr);
    std::_Exit(code);
}
