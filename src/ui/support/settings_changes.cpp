#include "support/settings_changes.h"

namespace vendara::ui {

SettingsChanges& settings_changes() {
    // Lives as long as the program; views connect with themselves as context, so a view that
    // goes is disconnected by Qt.
    static SettingsChanges* instance = new SettingsChanges();
    return *instance;
}

}  // namespace vendara::ui
