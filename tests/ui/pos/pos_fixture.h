#pragma once
// The terminal's test bench: the real shell on a temporary folder, its POS window, products and
// clients written through the facade, and helpers that act as the operator does.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "database_manager.h"
#include "support/pdf_text.h"
#include "support/scoped_env.h"
#include "models/cart_model.h"
#include "models/product_grid_model.h"
#include "modules/pos/pos_module.h"
#include "ui/support/shell_env.h"
#include "ui/support/ui_engine.h"
#include "widgets/toast.h"

namespace vendara::test {

namespace fs = std::filesystem;

// A client picker that records its openings and hands over the client the test names (none:
// the operator closes the window without choosing).
struct FakePicker {
    int opened = 0;
    std::optional<ClientListRow> choice;
    vendara::ui::ClientPicker picker() {
        return [this](QWidget*, DatabaseManager&, vendara::ui::ClientChosen chosen) {
            ++opened;
            if (choice) chosen(*choice);
        };
    }
};

struct PosBench {
    BenchEngine engine;
    ShellEnv env{engine.settings};
    vendara::test::ScopedEnv profile{"USERPROFILE", (env.root() / "profile").string()};
    std::unique_ptr<vendara::ui::AppPOS> shell;
    FakePicker picker;

    explicit PosBench(const std::string& user = "admin", const std::string& password = "admin") {
        shell = make_shell();
        if (shell->db().engine != (engine.mysql ? "mysql" : "sqlite")) qFatal("the bench runs on the wrong engine");
        login_as(user, password);
    }
    ~PosBench() {
        if (shell) shell->printer().wait_idle();
        settle();
    }

    DatabaseManager& db() { return shell->db(); }
    ScriptedDialogs& boxes() { return *env.dialogs; }
    int64_t uid() { return shell->auth().current_user->id; }

    void login_as(const std::string& user, const std::string& password) {
        user_ = user;
        password_ = password;
        auto r = shell->auth().authenticate(user, password);
        if (!r.ok) qFatal("login %s: %s", user.c_str(), r.message.c_str());
    }

    // Opens (or raises) the terminal window through the shell, with the fake client picker.
    vendara::ui::POSModule* open_pos() {
        shell->show_pos();
        settle();
        auto* pos = dynamic_cast<vendara::ui::POSModule*>(shell->pos_instance());
        if (!pos) qFatal("the shell did not open the terminal");
        pos->set_client_picker(picker.picker());
        return pos;
    }
    void close_pos() {
        if (shell->pos_window()) shell->pos_window()->close();
        settle();
    }
    // The program ends and starts again on the same folder.
    void restart() {
        close_pos();
        shell->printer().wait_idle();
        shell.reset();
        settle();
        shell = make_shell();
        login_as(user_, password_);
    }
    // The shell with the program's own modules: the terminal is built under the shell's services.
    std::unique_ptr<vendara::ui::AppPOS> make_shell() { return env.make_shell({}); }

    int64_t open_cash(double float_amount = 20.0) {
        auto r = db().abrir_caja(uid(), float_amount);
        if (!r.ok) qFatal("abrir_caja: %s", r.message.c_str());
        return db().get_caja_abierta(uid())->sesion_id;
    }
    int64_t add_category(const std::string& name) {
        db().add_category(name, "Pasillo");
        return db().get_raw_data("SELECT categoria_id FROM categoria WHERE categoria_nombre = %s", {name})
            .front()["categoria_id"]
            .as_int();
    }
    int64_t add_product(const std::string& code, const std::string& name, double price, double stock,
                        const std::string& unit = "Unidad", std::optional<int64_t> cat = 1) {
        auto r = db().add_product(code, name, price / 2, price, stock, unit, cat);
        if (!r.ok) qFatal("add_product %s: %s", code.c_str(), r.message.c_str());
        return db().get_raw_data("SELECT producto_id FROM producto WHERE producto_codigo = %s", {code})
            .front()["producto_id"]
            .as_int();
    }
    int64_t add_client(const std::string& name, const std::string& doc, double limit) {
        auto r = db().add_client(name, doc, "0414-0000000", limit);
        if (!r.ok) qFatal("add_client: %s", r.message.c_str());
        return db().get_raw_data("SELECT cliente_id FROM cliente WHERE cliente_nombre = %s", {name})
            .front()["cliente_id"]
            .as_int();
    }
    ClientListRow client_row(int64_t id) {
        for (const auto& c : db().get_clients(""))
            if (c.cliente_id == id) return c;
        qFatal("no client %lld", static_cast<long long>(id));
    }
    double stock(int64_t pid) { return db().get_stock(pid); }
    vendara::Rows rows(const std::string& sql, const vendara::Params& p = {}) { return db().get_raw_data(sql, p); }
    int count(const std::string& table) {
        return static_cast<int>(rows("SELECT COUNT(*) AS n FROM " + table).front()["n"].as_int());
    }
    fs::path documents() const { return env.root() / "profile" / "Desktop" / "Vodarav_UDE_Vari"; }

    // Enter in the open payment window: its amount is prefilled with what settles the sale, so a
    // single exact tender charges at once (F5, Enter). False when no window is open.
    static bool pay_exact(vendara::ui::POSModule* pos) {
        settle();
        auto* w = pos->payment_window();
        if (!w) return false;
        QTest::keyClick(w->amount_field(), Qt::Key_Return);
        settle();
        return true;
    }

    // The operator's hands.
    static void scan(vendara::ui::POSModule* pos, const QString& code) {
        pos->barcode_field()->setFocus();
        QTest::keyClicks(pos->barcode_field(), code);
        QTest::keyClick(pos->barcode_field(), Qt::Key_Return);
        settle();
    }
    static void type_search(vendara::ui::POSModule* pos, const QString& text) {
        pos->search_field()->setFocus();
        pos->search_field()->selectAll();
        QTest::keyClick(pos->search_field(), Qt::Key_Backspace);
        QTest::keyClicks(pos->search_field(), text);
        settle();
    }
    // Clicks the card of the product with this name in the grid; false when it is not shown.
    static bool click_card(vendara::ui::POSModule* pos, const QString& name) {
        auto* model = pos->product_model();
        for (int r = 0; r < model->rowCount(); ++r) {
            QModelIndex i = model->index(r);
            if (i.data().toString() != name) continue;
            pos->product_view()->scrollTo(i);
            QRect rect = pos->product_view()->visualRect(i);
            QTest::mouseClick(pos->product_view()->viewport(), Qt::LeftButton, {}, rect.center());
            settle();
            return true;
        }
        return false;
    }
    static QStringList grid_names(vendara::ui::POSModule* pos) {
        QStringList out;
        for (int r = 0; r < pos->product_model()->rowCount(); ++r) out << pos->product_model()->index(r).data().toString();
        return out;
    }
    static QStringList cart_texts(vendara::ui::POSModule* pos, int column, int role = Qt::DisplayRole) {
        QStringList out;
        auto* m = pos->cart_model();
        for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, column).data(role).toString();
        return out;
    }
    // Toasts now on the main window, newest last.
    QStringList toasts() const {
        QStringList out;
        for (auto* t : shell->findChildren<vendara::ui::ToastNotification*>()) out << t->message();
        return out;
    }
    QStringList box_texts(const QString& title) const {
        QStringList out;
        for (const auto& c : env.dialogs->calls)
            if (c.title == title) out << c.text;
        return out;
    }

private:
    std::string user_, password_;
};


}  // namespace vendara::test
