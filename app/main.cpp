#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "shell/app_pos.h"
#include "theme/theme.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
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
