// Starts the program as its main() does, from the settings.json in a program folder of its own,
// and ends as soon as the main window is on the screen; prints how long that took from the
// start of main(). Run it under farm-bench against a large database and against an empty one:
//
//   vendara-bench-startup PROGRAM_DIR      (PROGRAM_DIR/settings.json names the data folder)
//
// It needs a display (Xvfb). It leaves at once, without the closing maintenance, so that the
// process's time is the start-up alone.
#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

#include "settings/credential_store.h"
#include "shell/app_pos.h"
#include "theme/theme.h"
#include "util/log.h"

int main(int argc, char** argv) {
    QElapsedTimer since_main;
    since_main.start();
    if (argc != 2) {
        std::fprintf(stderr, "usage: vendara-bench-startup PROGRAM_DIR\n");
        return 2;
    }
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    QApplication::setStyle("Fusion");
    vendara::ui::register_fonts();
    QApplication::setFont(vendara::ui::Theme::font(vendara::ui::Theme::FONT_SIZE_NORMAL));
    vendara::AppLogger::set_console(false);

    vendara::StartOptions start;
    start.program_dir = argv[1];
    start.secrets = std::make_shared<vendara::NullCredentialStore>();
    vendara::ui::ShellOptions options;
    options.start_background_tasks = false;
    auto shell = vendara::ui::start_shell(start, options);
    if (!shell) return 1;
    shell->show();
    while (!shell->windowHandle() || !shell->windowHandle()->isExposed()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    shell->repaint();
    std::printf("window shown after %.1f ms\n", since_main.nsecsElapsed() / 1e6);
    std::fflush(nullptr);
    std::_Exit(0);
}
