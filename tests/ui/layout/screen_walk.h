/*
 * Measures real windows instead of comparing pictures: free functions test geometry against the
 * screen, an ancestor or a table's edge, and a walker class brings up one window after another and
 * applies them. Its run() does the wizard in an environment of its own, then seeds a second one,
 * rebuilds the main window and goes through the menu and the dialogs. Nearly every stop passes
 * through look(), which lets the window settle, notes the stop's name and checks the windows
 * shown. Problems are collected as text rather than asserted, so one run can report many; the
 * caller reads visited() and failures() once run() returns.
 */
#pragma once
// Walks the program as an administrator on the screen the test runs on: the first-run wizard, every
// menu entry (views in the content area and in windows of their own) and the dialogs that hold the
// most, and says of every window shown whether it lies inside the screen and whether its layout
// needs more room than the screen has. Writes each window as a PNG when VENDARA_SHOT_DIR is set.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QTableView>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QtTest>
#include <functional>

#include "modules/accounts_receivable/accounts_receivable_module.h"
#include "modules/bakery/bakery_module.h"
#include "modules/bakery/saved_recipes_dialog.h"
#include "modules/config/business_tab.h"
#include "modules/config/config_module.h"
#include "modules/config/payment_method_dialog.h"
#include "modules/config/payment_methods_tab.h"
#include "modules/config/migration_model.h"
#include "modules/config/remote_db_tab.h"
#include "modules/dashboard/dashboard_module.h"
#include "modules/dashboard/sales_report_window.h"
#include "modules/inventory/inventory_module.h"
#include "modules/inventory/product_form.h"
#include "modules/liquor_store/deposit_dialog.h"
#include "modules/liquor_store/liquor_store_module.h"
#include "modules/restaurant/restaurant_module.h"
#include "modules/welcome/welcome_module.h"
#include "widgets/native_scrollable_frame.h"
#include "widgets/switch.h"
#include "shell/module_window.h"
#include "shell/sidebar.h"
#include "theme/theme.h"
#include "ui/back_office/back_office_screenshots.h"
#include "ui/restaurant/restaurant_fixture.h"

namespace vendara::test {

// The windows shown now that are not inside the screen, or whose layout needs more than it has.
inline QStringList windows_off_screen() {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QStringList bad;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        const Qt::WindowType t = w->windowType();
        // Popups, tool tips and other window types are passed over; only plain windows and dialogs
        // have to fit.
        if (t != Qt::Window && t != Qt::Dialog) continue;
        const QString name = QString("%1 \"%2\"").arg(w->metaObject()->className(), w->windowTitle());
        // The larger of the layout's minimum and a minimum set by hand, taken for width and height
        // separately.
        const QSize needed = w->minimumSizeHint().expandedTo(w->minimumSize());
        // Size is judged before position, and each window gives at most one line. On a 1366×768
        // screen a dialog holding a block with a minimum height of 818 is reported as needing too
        // much, whatever its position; one that could fit but sticks out is reported with its
        // frame's place and size.
        if (needed.width() > area.width() || needed.height() > area.height())
            bad << QString("%1 needs %2×%3").arg(name).arg(needed.width()).arg(needed.height());
        else if (!area.contains(w->frameGeometry()))
            bad << QString("%1 at %2,%3 %4×%5 is outside the screen")
                       .arg(name)
                       .arg(w->frameGeometry().x())
                       .arg(w->frameGeometry().y())
                       .arg(w->frameGeometry().width())
                       .arg(w->frameGeometry().height());
    }
    return bad;
}

// Whether all of `w` can be seen in its window: shown, and not clipped by any of its ancestors
// (a scroll area's viewport, a frame too small for it) nor by the window's edge.
inline bool shown_whole(const QWidget* w) {
    // Null counts as not shown, so callers can pass the result of a lookup straight in. A widget
    // on a hidden page fails here too, so the page has to be in front before its contents are
    // checked.
    if (!w || !w->isVisible()) return false;
    const QWidget* top = w->window();
    // Everything is mapped to the window's coordinates, so rectangles from different depths can be
    // compared. A field spanning y 580 to 620 inside a viewport that ends at 600 is not contained,
    // and counts as cut.
    const QRect mine(w->mapTo(top, QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        const QRect clip(p->mapTo(top, QPoint(0, 0)), p->size());
        if (!clip.contains(mine)) return false;
        // Tested after the clip check, so the window's own edge counts as well. The climb has to
        // end here: a dialog's parent widget may be another window, and mapTo(top) only works for
        // widgets inside top.
        if (p == top) break;
    }
    return true;
}

// The headings of `t` that do not read whole: a section narrower than its text (with the sort
// arrow) needs, or one that ends past the table's edge.
inline QStringList cut_headings(const QTableView* t) {
    QStringList cut;
    const QHeaderView* h = t->horizontalHeader();
    for (int i = 0; i < h->count(); ++i) {
        if (h->isSectionHidden(i)) continue;
        const QString text = t->model()->headerData(i, Qt::Horizontal).toString();
        // sectionSizeHint() is what the header itself asks for that heading. A heading that is too
        // narrow is reported for that alone; the edge is looked at only when the width suffices.
        // The position is relative to the viewport, so sideways scrolling counts: a section at
        // 900, 120 wide, in a viewport of 1000 ends at 1020 and is past the edge.
        if (h->sectionSize(i) < h->sectionSizeHint(i))
            cut << QString("\"%1\" (%2 of %3 px)").arg(text).arg(h->sectionSize(i)).arg(h->sectionSizeHint(i));
        else if (h->sectionViewportPosition(i) + h->sectionSize(i) > h->viewport()->width())
            cut << QString("\"%1\" past the table's edge").arg(text);
    }
    return cut;
}

// One walk in one appearance mode. The lists only grow, so a fresh object is needed for each mode
// if the results are to stay apart.
class ScreenWalk {
public:
    // The size given here goes to the restaurant bench and into the picture names; it does not set
    // up the screen. The window checks ask the real primary screen, so the caller must pass the
    // size that screen was started with. An empty directory name turns picture writing off.
    ScreenWalk(QString mode, QSize screen) : mode_(std::move(mode)), screen_(screen) {
        dir_ = qEnvironmentVariable("VENDARA_SHOT_DIR");
        if (!dir_.isEmpty()) QDir().mkpath(dir_);
    }

    const QStringList& visited() const { return visited_; }
    const QStringList& failures() const { return failures_; }

    void run() {
        // Comes first and cleans up after itself: its environment and shell are local to the call
        // and gone before the bench below is built.
        wizard();
        RestaurantBench r(screen_);
        // The wizard gets its mode through the configuration it starts with; the bench takes it
        // from the theme, so mode and palette are set before the main window is rebuilt.
        vendara::ui::Theme::set_appearance_mode(mode_);
        vendara::ui::Theme::update_palette();
        AppPOS& shell = *r.b.shell;
        seed(r);
        // The main window built again in this mode, as a start in it builds it.
        shell.show_main_shell();
        shell.showMaximized();
        settle();
        views(shell);
        dialogs(r);
    }

private:
    using AppPOS = vendara::ui::AppPOS;

    // Looks at every window now shown under `where`, writes their pictures and closes the extra ones.
    void look(const QString& where, bool main_too = true) {
        // Measuring starts only after settle(), so callers may call this right after opening
        // something. Windows are still open when it returns: each caller closes what it opened, or
        // the next stop would measure that window again under another name.
        settle();
        visited_ << where;
        for (const QString& b : windows_off_screen()) failures_ << where + ": " + b;
        // The fit check is already done here, so the failures are the same with or without
        // pictures.
        if (dir_.isEmpty()) return;
        // Gives, for example, "-1366x768-dark", so runs in both modes and at several screen sizes
        // can share a directory without overwriting each other.
        const QString suffix = QString("-%1x%2-%3").arg(screen_.width()).arg(screen_.height()).arg(mode_.toLower());
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            const Qt::WindowType t = w->windowType();
            if (t != Qt::Window && t != Qt::Dialog) continue;
            // The main window under its view's name; any other window under its own class.
            QString name = where;
            // Only the last part of the class name is kept: vendara::ui::ProductForm at the stop
            // "dialog-product-form" is saved as "dialog-product-form-ProductForm" plus the suffix.
            // With main_too false the main window gets no picture, though its fit was still
            // checked above.
            if (!qobject_cast<AppPOS*>(w)) name += "-" + QString(w->metaObject()->className()).section("::", -1);
            else if (!main_too) continue;
            w->grab().save(dir_ + "/" + name + suffix + ".png");
        }
    }

    void wizard() {
        ShellEnv env(nlohmann::json{{"appearance_mode", mode_.toStdString()}});
        auto shell = env.make_shell();
        shell->showMaximized();
        login(*shell, "admin", "admin");
        settle();
        auto* w = qobject_cast<vendara::ui::WelcomeModule*>(shell->current_view());
        // Everything after this uses the wizard, so another view in its place ends this part with
        // one failure; run() still goes on to the rest.
        if (!w) {
            failures_ << "the wizard did not open";
            return;
        }
        // Filled in before next_tab(). If the wizard does not move on with these values, the step
        // check below says so; otherwise the second picture would show the first step under the
        // wrong name.
        w->entry("empresa_rif")->setText("J-40123456-7");
        w->entry("empresa_email")->setText("ventas@bodega.com");
        w->entry("empresa_direccion")->setText("Av. Bolívar, Local 3, Valencia");
        w->entry("admin_password")->setText("clave-segura");
        look("wizard-1");
        wizard_fields_shown(*w);
        w->next_tab();
        if (w->current_step() != vendara::ui::WelcomeModule::steps[1]) failures_ << "the wizard stayed on its first step";
        look("wizard-2");
        for (const std::string& key : vendara::ui::WelcomeModule::mod_keys()) {
            vendara::ui::Switch* sw = w->mod_switch(key);
            // A missing switch is reported as cut, and the branch after it, which reads the
            // switch's parent, runs only when there is a switch.
            if (!shown_whole(sw)) failures_ << QString("wizard: the switch %1 is cut").arg(key.c_str());
            // Inside its own card, not below it.
            // Inside its own card, and the card whole.
            else if (!sw->parentWidget()->rect().contains(sw->geometry()) || !shown_whole(sw->parentWidget()))
                failures_ << QString("wizard: the card of %1 is cut").arg(key.c_str());
        }
        w->next_tab();
        look("wizard-3");
        // The button is checked but not pressed: the wizard is left unfinished, and run() goes on
        // with a new environment.
        if (!shown_whole(w->next_button())) failures_ << "wizard: the last button is cut";
        if (w->next_button()->text() != "Finalizar")
            failures_ << "wizard: the last button reads " + w->next_button()->text();
    }

    // Goes through entry_keys() rather than the four fields filled in above, so a field added to
    // that list is checked too. Call it while the step holding the fields is in front; hidden
    // fields would all be reported as cut.
    void wizard_fields_shown(vendara::ui::WelcomeModule& w) {
        for (const std::string& key : vendara::ui::WelcomeModule::entry_keys())
            if (!shown_whole(w.entry(key))) failures_ << QString("wizard: the field %1 is cut").arg(key.c_str());
    }

    void seed(RestaurantBench& r) {
        auto& db = r.db();
        // Bakery and liquor store are switched on here because dialogs() visits both;
        // refresh_menu() at the end of this function comes after all the settings.
        for (const char* key : {"mod_panaderia", "mod_licoreria"}) db.update_config(key, 1);
        db.update_config("empresa_nombre", "Bodega y Licorería La Esquina");
        // The ids are kept because recipes and the deposit refer to them: the flour goes into
        // every recipe and the rum into the deposit, so both products must exist first.
        const int64_t harina = r.b.add_product("7591001", "Harina PAN Blanca 1 kg", 1.35, 48);
        const int64_t ron = r.b.add_product("7591020", "Ron Santa Teresa Gran Reserva 750 ml", 14.5, 24);
        r.b.add_product("7591021", "Whisky Old Parr 12 años 1 L", 38.0, 6);
        const int64_t pan = r.b.add_product("7591030", "Pan Dulce de Guayaba", 0.45, 0);
        db.save_receta(pan, "Pan Dulce de Guayaba", {{harina, 0.2}});
        // Ten cakes and the guava bread make eleven recipes. dialogs() reports a failure unless
        // the saved recipes list has to scroll, so cutting this number down can break that check.
        // The product codes run from 7591911 to 7591920 and do not meet the ones above.
        for (int i = 1; i <= 10; ++i) {
            const std::string name = "Torta Tres Leches Familiar " + std::to_string(i);
            const int64_t torta = r.b.add_product("75919" + std::to_string(10 + i), name, 18.0, 0);
            db.save_receta(torta, name, {{harina, 0.5}});
        }
        // Must come before the sales below, which use her id. Of the 40, those with i = 0, 5, … 35
        // are on credit and in her name: eight sales spread over the last six days, today
        // included. receivables_detail() later picks her through debtor_, so seeding has to
        // precede the views.
        const int64_t ana = r.b.add_client("María Fernanda Rodríguez de Hernández", "V-18765432", 500);
        debtor_ = ana;
        db.add_liquor_deposit(ana, ron, 6);
        // A week of sales, more than the report window's table shows at once.
        for (int i = 0; i < 40; ++i)
            add_past_sale(r.b, "V-W" + std::to_string(1000 + i), add_days_ymd(today_ymd(), -(i % 6)), "10:15:00",
                          12.5 + i, i % 5 == 0 ? "Crédito" : "Contado", 36.5, i % 5 == 0 ? ana : 1);
        // dialogs() opens table "1" by this name.
        r.add_mesa("1");
        r.add_mesa("2", "Terraza");
        r.b.open_cash(20);
        r.b.shell->refresh_menu();
    }

    // A client's receivables, as Cuentas por Cobrar shows them once the client is chosen: every
    // heading reads whole.
    void receivables_detail(const QString& where) {
        // Called after every menu entry, whether or not it opened the receivables: it searches all
        // top-level windows, since the module may sit in the main window or in one of its own, and
        // does nothing where no visible one is found.
        for (QWidget* top : QApplication::topLevelWidgets())
            for (auto* cxc : top->findChildren<vendara::ui::AccountsReceivableModule*>()) {
                if (!cxc->isVisible()) continue;
                cxc->select_client(debtor_);
                // Also settles the window, so the headings are measured with the client's rows in
                // place.
                look(where + "-cliente", false);
                if (!cxc->receivables_table()->isVisible()) failures_ << where + ": the client's receivables are not shown";
                for (const QString& c : cut_headings(cxc->receivables_table()))
                    failures_ << where + ": the heading " + c + " is cut";
            }
    }

    void views(AppPOS& shell) {
        vendara::ui::Sidebar* s = shell.sidebar();
        for (const QString& label : s->menu_labels()) {
            QPushButton* b = s->menu_button(label);
            // A label without a button cannot be clicked and is passed over.
            if (!b) continue;
            b->click();
            settle();
            look("view-" + slug(label));
            // Has to run before the entry's own window is closed, because closing it gives the
            // mark back to the view in the content area.
            menu_marks(s, label, "view-" + slug(label));
            receivables_detail("view-" + slug(label));
            // An entry that opens its own window is opened twice, to try both ways out: first Esc,
            // then the "Volver" button. The window is looked up again after the second click,
            // since the first one is closed and may be deleted.
            if (vendara::ui::ModuleWindow* w = front_window()) {
                leave_window(shell, w, label, true);
                b->click();
                settle();
                if ((w = front_window())) leave_window(shell, w, label, false);
            }
            // Leaves no module window behind, so front_window() finds the right one for the next
            // entry.
            shell.close_module_windows();
            settle();
        }
        // Every entry can be reached: the last one shows whole at the end of the list.
        QScrollBar* bar = s->menu_area()->verticalScrollBar();
        bar->setValue(bar->maximum());
        settle();
        if (!shown_whole(s->menu_button(s->menu_labels().back()))) failures_ << "menu: the last entry cannot be reached";
        // Whichever way it was scrolled, no entry is half under the fold.
        for (int v = 0; v <= bar->maximum(); v += 7) {
            // Tries positions 0, 7, 14 and so on up to the maximum; a menu that needs no scrolling
            // is checked once, at 0. The message gives the bar's own value rather than v, as the
            // bar may have ended up elsewhere.
            bar->setValue(v);
            for (const QString& label : s->menu_labels()) {
                QPushButton* b = s->menu_button(label);
                const QRect r(b->mapTo(s->menu_area()->viewport(), QPoint(0, 0)), b->size());
                const QRect port = s->menu_area()->viewport()->rect();
                // An entry wholly out of view is fine; only one partly in view is cut. A 40 px
                // button at y = -10 touches the viewport without being inside it and is reported,
                // while at y = -40 it no longer touches it and passes.
                if (port.intersects(r) && !port.contains(r))
                    failures_ << QString("menu: \"%1\" is cut at scroll %2").arg(label).arg(bar->value());
            }
        }
    }

    static vendara::ui::ModuleWindow* front_window() {
        // Takes the first visible module window in the list, whose order says nothing about
        // stacking. That is enough as long as views() keeps no more than one open. Null means the
        // entry opened in the content area.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<vendara::ui::ModuleWindow*>(w); m && m->isVisible()) return m;
        return nullptr;
    }

    // A view in a window of its own has a visible way back, and Esc (or "Volver") closes it;
    // the menu then marks the view of the main window again.
    void leave_window(AppPOS& shell, vendara::ui::ModuleWindow* w, const QString& label, bool by_key) {
        const QString where = "window " + label;
        if (!shown_whole(w->back_button()) || w->back_button()->text() != "Volver")
            failures_ << where + ": no \"Volver\" in sight";
        // Closing may delete the window, which would leave a plain pointer dangling. The guard
        // turns null then, so both a deleted and a hidden window count as closed.
        QPointer<vendara::ui::ModuleWindow> guard = w;
        if (by_key) {
            // The key goes where a real key press would: to the widget with the focus, or to the
            // window if there is none. A field that keeps Esc for itself therefore shows up as a
            // failure.
            QWidget* target = w->focusWidget() ? w->focusWidget() : static_cast<QWidget*>(w);
            QTest::keyClick(target, Qt::Key_Escape);
        } else {
            QTest::mouseClick(w->back_button(), Qt::LeftButton);
        }
        settle();
        // The menu's mark is compared only once the window is really gone; a window still open
        // gives just the first message.
        if (guard && guard->isVisible()) failures_ << where + (by_key ? ": Esc does not close it" : ": \"Volver\" does not close it");
        else if (shell.sidebar()->active_text() != shell.sidebar()->content_entry())
            failures_ << where + ": the menu still marks " + shell.sidebar()->active_text();
    }

    // The entry just opened is the one drawn active, whole in the list, its label whole; after its
    // own window closes, the view of the content area is marked again.
    void menu_marks(vendara::ui::Sidebar* s, const QString& label, const QString& where) {
        // All marked entries are gathered and compared with a list of exactly one, which catches
        // no mark, a wrong mark and two marks at once.
        QStringList active;
        for (const QString& l : s->menu_labels()) {
            QPushButton* b = s->menu_button(l);
            if (b->property("btn").toString() == "menu-active") active << l;
            // Checked for every label, not just the opened one, so one label that is too wide is
            // reported at each stop.
            if (b->sizeHint().width() > b->width())
                failures_ << QString("%1: the menu label \"%2\" is cut").arg(where, l);
        }
        if (active != QStringList{label}) failures_ << where + ": the menu marks " + active.join(", ");
        if (!shown_whole(s->menu_button(label))) failures_ << where + ": the active entry is out of sight";
    }

    // Each part follows the same order: go to the module, settle, open the dialog, look, close. A
    // part whose view or dialog is not found is skipped without a failure; its name is then absent
    // from visited().
    void dialogs(RestaurantBench& r) {
        AppPOS& shell = *r.b.shell;
        using namespace vendara::ui;
        shell.route("inventory");
        settle();
        if (auto* inv = shell.inv_window() ? dynamic_cast<InventoryModule*>(shell.inv_window()->view()) : nullptr) {
            if (ProductForm* f = inv->open_product_window(false)) {
                look("dialog-product-form", false);
                f->close();
            }
        }
        shell.close_module_windows();

        shell.route("dashboard");
        settle();
        if (auto* dash = dynamic_cast<DashboardModule*>(shell.current_view())) {
            SalesReportWindow* w = dash->open_report_window();
            look("dialog-report-window", false);
            if (!shown_whole(w->total_label())) failures_ << "report window: the total line is out of sight";
            // Counts only bars that are visible and have somewhere to go. A table bar with maximum
            // 12 beside an outer bar with maximum 0 counts as one and passes; two that really
            // scroll are reported.
            int bars = 0;
            for (QScrollBar* bar : w->findChildren<QScrollBar*>())
                bars += bar->orientation() == Qt::Vertical && bar->isVisible() && bar->maximum() > 0;
            if (bars > 1) failures_ << QString("report window: %1 vertical scroll bars").arg(bars);
            w->close();
        }

        shell.route("config");
        settle();
        if (auto* cfg = dynamic_cast<ConfigModule*>(shell.current_view())) {
            for (int i = 0; i < cfg->tabs()->count(); ++i) {
                // Each page is brought to the front before it is looked at, and each adds its own
                // stop, named after the tab's text.
                cfg->tabs()->setCurrentIndex(i);
                look("config-tab-" + slug(cfg->tabs()->tabText(i)));
            }
            if (PaymentMethodDialog* d = cfg->payment_tab()->open_method_window(false)) {
                look("dialog-payment-method", false);
                // The offset may be up to 2 px each way, which leaves room for rounding when odd
                // and even sizes are halved. The message adds both directions: an offset of 3 and
                // -4 reads as 7 px.
                const QPoint off = d->frameGeometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
                if (std::abs(off.x()) > 2 || std::abs(off.y()) > 2)
                    failures_ << QString("payment method: %1 px off the screen's centre").arg(off.manhattanLength());
                d->close();
            }
            // The panel is shown and given made-up rows from migration_tables(), so the table has
            // content when its place is checked.
            cfg->tabs()->setCurrentWidget(cfg->remote_tab());
            cfg->remote_tab()->migration_panel()->show();
            cfg->remote_tab()->migration_model()->set_tables(migration_tables());
            cfg->remote_tab()->show_migration_progress();
            look("config-migration");
            if (!shown_whole(cfg->remote_tab()->migration_table()))
                failures_ << "configuration: the migration's table is out of sight";
            // The business page has to be the current one first: shown_whole() is false for
            // anything on a page that is not in front.
            cfg->tabs()->setCurrentWidget(cfg->business_tab());
            settle();
            if (!shown_whole(cfg->business_tab()->save_button()))
                failures_ << "configuration: the business data's button is out of sight";
            for (const char* key : {"empresa_nombre", "empresa_rif", "empresa_email", "empresa_direccion",
                                    "empresa_telefono", "admin_password"})
                if (!shown_whole(cfg->business_tab()->entry(key)))
                    failures_ << QString("configuration: the business field %1 is cut").arg(key);
        }

        shell.route("bakery");
        settle();
        // The bakery is looked for in a window of its own, unlike the liquor store below, which is
        // taken from the content area.
        if (auto* win = shell.module_window("bakery")) {
            if (auto* bakery = dynamic_cast<BakeryModule*>(win->view())) {
                bakery->recipes_button()->click();
                look("dialog-saved-recipes", false);
                if (auto* d = bakery->findChild<SavedRecipesDialog*>()) {
                    // More cards than the list shows: the scroll bar takes width, the cards give it up.
                    QScrollBar* sideways = d->list()->horizontalScrollBar();
                    if (!d->list()->verticalScrollBar()->isVisible())
                        failures_ << "saved recipes: the list does not hold more than it shows";
                    if (sideways->isVisible() && sideways->maximum() > 0)
                        failures_ << "saved recipes: the list scrolls sideways";
                    // visualRect() is in viewport coordinates, so its right edge compares directly
                    // with the viewport's. The first card stands for the rest.
                    const QRect card = d->list()->visualRect(d->model()->index(0, 0));
                    if (card.right() > d->list()->viewport()->rect().right())
                        failures_ << "saved recipes: a card is wider than the list";
                    d->close();
                }
            }
        }
        shell.close_module_windows();

        shell.route("liquor");
        settle();
        if (auto* liquor = dynamic_cast<LiquorStoreModule*>(shell.current_view())) {
            // The view's own table is measured before the deposit window is opened over it.
            table_reads_whole(liquor->table(), "liquor view");
            liquor->deposit_button()->click();
            look("dialog-deposit", false);
            if (auto* d = liquor->findChild<DepositDialog*>()) {
                if (d->client_combo()->height() != d->product_field()->height())
                    failures_ << QString("deposit window: the client box is %1 px beside %2 px fields")
                                     .arg(d->client_combo()->height())
                                     .arg(d->product_field()->height());
                // Labels that wrap are left out, since their preferred width is not the width they
                // need. The others must have room for their whole text on one line and lie inside
                // every ancestor.
                for (QLabel* l : d->findChildren<QLabel*>())
                    if (l->isVisible() && !l->wordWrap() && (l->sizeHint().width() > l->width() || !shown_whole(l)))
                        failures_ << "deposit window: \"" + l->text() + "\" is cut";
                table_reads_whole(d->pending_view(), "deposit window");
                d->close();
            }
        }

        r.open_view();
        // The answer is queued before the click, because the question comes up while the click is
        // being handled.
        r.boxes().yes_no_answers.push_back(true);
        r.click_mesa("1");
        if (OrderWindow* w = r.rm->order_window()) {
            look("dialog-order-window", false);
            w->close();
        }
        settle();
    }

    // Every heading of a table whole, and each cell's text whole within its row (on two lines at most).
    void table_reads_whole(QTableView* t, const QString& where) {
        settle();
        QHeaderView* head = t->horizontalHeader();
        // Headings are measured in the header's font with 12 px added for margins: text 80 px wide
        // needs a section of at least 92.
        const QFontMetrics hf(head->font());
        for (int c = 0; c < t->model()->columnCount(); ++c) {
            const QString h = t->model()->headerData(c, Qt::Horizontal).toString();
            if (hf.horizontalAdvance(h) + 12 > head->sectionSize(c))
                failures_ << QString("%1: the heading \"%2\" is cut (%3 px)").arg(where, h).arg(head->sectionSize(c));
            for (int r = 0; r < t->model()->rowCount(); ++r) {
                const QModelIndex i = t->model()->index(r, c);
                const QString text = i.data().toString();
                // A cell may bring its own font, bold for instance, which changes its width; the
                // table's font is used only when the model gives none.
                const QFontMetrics cf(i.data(Qt::FontRole).isValid() ? i.data(Qt::FontRole).value<QFont>() : t->font());
                const int room = head->sectionSize(c) - 10;
                const int lines = t->wordWrap() ? 2 : 1;
                // Wraps the text into the column less 10 px. With 16 px line spacing a wrapping
                // table allows 2 × 16 + 2 = 34 px, so two lines pass and three do not; without
                // wrapping the limit is 18, so text that breaks at all is cut. A single word wider
                // than the column fails on width.
                const QRect need = cf.boundingRect(QRect(0, 0, room, 1000), Qt::TextWordWrap, text);
                if (need.width() > room || need.height() > lines * cf.lineSpacing() + 2)
                    failures_ << QString("%1: \"%2\" is cut").arg(where, text);
            }
        }
    }

    static std::vector<vendara::MigrationTable> migration_tables() {
        std::vector<vendara::MigrationTable> t;
        for (const char* name : {"categoria", "producto", "cliente", "venta", "venta_detalle", "venta_pago", "usuario",
                                 "metodo_pago", "caja", "sesion_caja", "cuenta_por_cobrar", "tasa_dia"}) {
            vendara::MigrationTable m;
            m.table = name;
            m.local_rows = 1200;
            // The list is empty only while the first entry is being made, so "categoria" gets 1200
            // copied and 1200 remote rows and the other eleven get 0 and -1. The table thus shows
            // two different states at once.
            m.copied = t.empty() ? 1200 : 0;
            m.remote_rows = t.empty() ? 1200 : -1;
            t.push_back(m);
        }
        return t;
    }

    static QString slug(QString s) {
        s = s.toLower();
        QString out;
        // Decomposing splits "ó" into "o" and an accent; the letter is kept and the accent dropped
        // without leaving a dash, so "Configuración" gives "configuracion". Any other run of
        // characters becomes one dash, as in "cuentas-por-cobrar", and dashes at the end are
        // removed.
        for (QChar c : s.normalized(QString::NormalizationForm_D))
            if (c.isLetterOrNumber() && c.unicode() < 128) out += c;
            else if (!out.endsWith('-') && c.category() != QChar::Mark_NonSpacing) out += '-';
        while (out.endsWith('-')) out.chop(1);
        return out;
    }

    QString mode_;
    QSize screen_;
    // Empty when no pictures are wanted.
    QString dir_;
    int64_t debtor_ = 0;  // the seeded client who owes
    QStringList visited_;
    QStringList failures_;
};

}  // namespace vendara::test
