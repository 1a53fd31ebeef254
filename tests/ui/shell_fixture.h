#pragma once
// The shell tests' helpers: a store past its setup with a seller, a quiet update feed, and how
// the menu marks its active entry.
#include <QPushButton>
#include <QtTest>
#include <chrono>

#include "shell/sidebar.h"
#include "ui/support/shell_env.h"
#include "update/updater.h"

namespace vendara::test::shell_screen {

using namespace vendara::ui;

// A database past its setup with a seller account "vera" / "clave123".
inline void prepare_users(AppPOS& shell, bool restaurante = false, bool panaderia = false, bool licoreria = false) {
    auto& db = shell.db();
    QVERIFY(db.update_config("setup_completado", 1).ok);
    QVERIFY(db.update_config("mod_restaurante", restaurante ? 1 : 0).ok);
    QVERIFY(db.update_config("mod_panaderia", panaderia ? 1 : 0).ok);
    QVERIFY(db.update_config("mod_licoreria", licoreria ? 1 : 0).ok);
    auto r = db.add_user("vera", "clave123", "Vera", "López", "", "vendedor");
    QVERIFY2(r.ok, r.message.c_str());
}

// An update feed nobody answers: the background check fails quietly in silent mode.
inline vendara::UpdaterOptions quiet_updater() {
    vendara::UpdaterOptions u;
    u.update_url = "https://127.0.0.1:1/version.json";
    u.feed_timeout = std::chrono::milliseconds(500);
    return u;
}

inline bool drawn_active(Sidebar* s, const QString& label) {
    QPushButton* b = s->menu_button(label);
    return b && b->property("btn").toString() == "menu-active";
}

}  // namespace vendara::test::shell_screen
