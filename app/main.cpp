#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "settings/app_paths.h"
#include "shell/app_pos.h"
#include "shell/start_check.h"
#include "theme/theme.h"
#include "util/constants.h"

namespace {
bool has_flag(int argc, char** argv, const char* flag) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], flag) == 0) return true;
    return false;
}
}  // namespace

int main(int argc, char** argv) {
    // Answered before any window system is asked for, so it works over ssh and in scripts.
    if (has_flag(argc, argv, "--version")) {
        std::printf("Vendara POS %s\n", vendara::VERSION);
        return 0;
    }
    // Starts as usual as far as the login window, says whether fonts and icons were found, and ends.
    const bool check_start = has_flag(argc, argv, "--check-start");

    QApplication app(argc, argv);
    // Qt's own texts (standard buttons, file dialogs, edit menus) in Spanish, like the rest: the
    // program's translations folder first, then Qt's own.
    QTranslator qt_spanish;
    const QString own = QString::fromStdString(vendara::resource_path("resources/translations").string());
    if (qt_spanish.load(QLocale(QLocale::Spanish), "qtbase", "_", own) ||
        qt_spanish.load(QLocale(QLocale::Spanish), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qt_spanish);
    // Closing the main window only hides it; the program ends from the tray (or the close prompt).
    app.setQuitOnLastWindowClosed(false);
    QApplication::setStyle("Fusion");
    const bool fonts = vendara::ui::register_fonts();
    QApplication::setFont(vendara::ui::Theme::font(vendara::ui::Theme::FONT_SIZE_NORMAL));

    vendara::ui::ShellOptions options;
    // The check looks at this machine's files only: no rate or update traffic.
    if (check_start) options.start_background_tasks = false;
    auto shell = vendara::ui::start_shell({}, options);
    if (!shell) return 1;
    shell->show();
    if (check_start) {
        const auto result = vendara::ui::check_start(*shell, fonts, qt_spanish.filePath());
        for (const QString& line : result.report()) std::printf("%s\n", line.toUtf8().constData());
        std::fflush(nullptr);
        std::_Exit(result.ok() ? 0 : 1);
    }
    int code = app.exec();
    // The rate and update threads may still be waiting on the network: end at once, as the
    // shutdown promises, instead of waiting for them.
    std::fflush(nullptr);
    std::_Exit(code);
}
