/*
 * Drives the exchange-rate dialog from typed text to its visible effects: the text is parsed to an
 * optional number, compared with the last stored rate, perhaps confirmed, written to tasa_dia, and
 * then shown in the shell's value and sidebar labels. The shell tests each build their own
 * ShellEnv, so row counts start afresh. Its dialogs object records messages and gives queued
 * yes/no answers, so an answer must be queued before the click that may ask for it. Rates written
 * straight to the database are handed to the shell separately where the test depends on its value.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "rates/rate_sync.h"
#include "shell/rate_dialog.h"
#include "shell/sidebar.h"
#include "ui/support/shell_env.h"
#include "util/clock.h"

using namespace vendara::ui;
using vendara::test::ShellEnv;
using vendara::test::login;
using vendara::test::settle;

class RateDialogTest : public QObject {
    Q_OBJECT
private slots:
    void parse_rate_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");  // 0 = refused
        QTest::newRow("whole") << "38" << 38.0;
        // A lone point is a decimal point even with three digits after it: this is 36.525, not
        // 36525.
        QTest::newRow("decimals and blanks") << " 36.525 " << 36.525;
        QTest::newRow("zero") << "0" << 0.0;
        QTest::newRow("negative") << "-5" << 0.0;
        QTest::newRow("text") << "treinta" << 0.0;
        QTest::newRow("number then text") << "38bs" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        // Qt's own number conversion accepts "nan" and "inf", so a conversion that succeeds is not
        // enough to accept a rate.
        QTest::newRow("not a number") << "nan" << 0.0;
        QTest::newRow("infinite") << "inf" << 0.0;
        QTest::newRow("decimal comma") << "38,5" << 38.5;
        QTest::newRow("the day's rate with a comma") << "301,37" << 301.37;
        // With both separators present the last one marks the decimals, so this row and the next
        // give the same 1234.56.
        QTest::newRow("thousands and a comma") << "1.234,56" << 1234.56;
        QTest::newRow("thousands and a point") << "1,234.56" << 1234.56;
        // A plain conversion would read 100 here; exponent notation is refused whatever its size.
        QTest::newRow("exponent") << "1e2" << 0.0;
        QTest::newRow("huge exponent") << "1e309" << 0.0;
        // The group after the point has two digits instead of three, so the text is refused rather
        // than read as 123.4.
        QTest::newRow("misplaced group") << "1.23,4" << 0.0;
    }
    // Qt Test runs this once per row of the function with the _data suffix. Zero can mark a
    // refusal in the table because zero itself is never an accepted rate.
    void parse_rate() {
        QFETCH(QString, text);
        QFETCH(double, value);
        auto r = RateDialog::parse_rate(text);
        if (value == 0.0) QVERIFY(!r.has_value());
        else QCOMPARE(*r, value);
    }

    // A rate more than 50 % away from the last stored one is asked about; one out of bounds is
    // refused. Each case starts from a stored 36.50.
    void a_big_jump_is_confirmed_and_an_absurd_rate_refused_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<double>("stored");  // the rate afterwards
        QTest::addColumn<QString>("error");
        // 36.50 × 1.5 = 54.75, exactly 50 % up. The question needs more than 50 %, so both edges,
        // this one and 36.50 × 0.5 = 18.25, are stored without asking.
        QTest::newRow("within half: not asked") << "54.75" << false << false << 54.75 << "";
        QTest::newRow("half down exactly: not asked") << "18.25" << false << false << 18.25 << "";
        QTest::newRow("a digit too many, kept by no") << "365" << true << false << 36.5 << "";
        // The change is 23.5 / 36.5, about 64 %, so it is asked about; the yes lets it through.
        QTest::newRow("a real devaluation, kept by yes") << "60" << true << true << 60.0 << "";
        QTest::newRow("a fall to a third, asked") << "12" << true << true << 12.0 << "";
        // Repeated points are read as thousands groups, giving one more than the bound. The
        // refusal comes without a question, and the stored rate stays.
        QTest::newRow("beyond the bound") << "1.000.000.001" << false << false << 36.5
                                          << "La tasa no puede pasar de 1,000,000,000 Bs/$";
    }
    void a_big_jump_is_confirmed_and_an_absurd_rate_refused() {
        QFETCH(QString, typed);
        QFETCH(bool, asked);
        QFETCH(bool, answer);
        QFETCH(double, stored);
        QFETCH(QString, error);
        ShellEnv env;
        auto shell = env.make_shell();
        QVERIFY(shell->db().update_config("setup_completado", 1).ok);
        QVERIFY(shell->db().update_tasa_dolar(36.5).ok);
        // The rate was written directly to the database, so the shell is given the stored record
        // before the dialog is opened.
        shell->set_tasa_info(shell->db().get_tasa_info());
        login(*shell, "admin", "admin");
        shell->update_tasa_ui();
        settle();
        RateDialog* d = shell->rate_dialog();
        QVERIFY(d);
        // Earlier messages are dropped so that the counts below, and the first recorded call,
        // belong to this save alone.
        env.dialogs->calls.clear();
        env.dialogs->yes_no_answers.push_back(answer);
        d->entry()->setText(typed);
        d->save_button()->click();
        settle();
        QCOMPARE(env.dialogs->count("question", "Confirmar Tasa"), asked ? 1 : 0);
        if (asked) {
            QVERIFY(env.dialogs->calls.front().text.contains("difiere en más de un 50 % de la anterior (36.50 Bs/$)"));
        } else {
            // No question used up the queued answer, so it is removed here.
            env.dialogs->yes_no_answers.clear();
        }
        QCOMPARE(shell->db().get_tasa_dolar(), stored);
        if (!error.isEmpty()) QCOMPARE(env.dialogs->count("error", "Error"), 1);
        if (!error.isEmpty()) QCOMPARE(env.dialogs->last()->text, error);
        // No accepted row ends at 36.5, so a different stored value means the save went through.
        // An accepted rate adds a second row to tasa_dia; a refused or declined one leaves just
        // the starting row.
        const bool kept = stored != 36.5;
        QCOMPARE(shell->tasa_val(), kept ? stored : 36.5);
        QCOMPARE(static_cast<int>(shell->db().get_raw_data("SELECT * FROM tasa_dia").size()), kept ? 2 : 1);
    }

    // No rate source answered: the menu and one message say so, and which rate is in use.
    void an_unreachable_rate_service_is_told() {
        ShellEnv env;
        auto shell = env.make_shell();
        QVERIFY(shell->db().update_config("setup_completado", 1).ok);
        QVERIFY(shell->db().update_tasa_dolar(36.5, "BCV (Oficial)", vendara::now_local("%Y-%m-%d %H:%M:%S")).ok);
        shell->set_tasa_info(shell->db().get_tasa_info());
        login(*shell, "admin", "admin");
        env.dialogs->calls.clear();
        // An empty RateRecord stands for a sync in which no source gave a rate. The flag and the
        // sidebar label change at once, while the message is checked after the test scheduler has
        // been advanced.
        shell->apply_rate_sync(vendara::decide_rate_sync(36.5, vendara::RateRecord{}));
        QVERIFY(shell->rate_service_unreachable());
        Sidebar* s = shell->sidebar();
        QCOMPARE(s->bcv_label()->text(), QString("BCV: 36.50 Bs/$"));
        QCOMPARE(s->tasa_date_label()->text(), QString("Sin conexión al servicio de tasas · se usa 36.50 Bs/$"));
        QCOMPARE(s->tasa_date_label()->property("tone").toString(), QString("danger"));
        env.scheduler->advance(500);
        QCOMPARE(env.dialogs->count("info", "Aviso"), 1);
        const QString text = env.dialogs->last()->text;
        QVERIFY2(text.startsWith("No se pudo consultar el servicio de tasas de cambio."), qPrintable(text));
        QVERIFY2(text.contains("Se usa la tasa guardada: 36.50 Bs/$ (del "), qPrintable(text));
        // The failed sync keeps using the stored rate without writing it again as a new row.
        QCOMPARE(shell->db().get_raw_data("SELECT * FROM tasa_dia").size(), size_t(1));
        // A rate typed afterwards ends the notice.
        shell->notify_tasa_change(37.0);
        QVERIFY(!shell->rate_service_unreachable());
        QVERIFY(!s->tasa_date_label()->text().startsWith("Sin conexión"));
    }

    void dialog_refuses_bad_values_and_stores_a_good_one() {
        ShellEnv env;
        auto shell = env.make_shell();
        QVERIFY(shell->db().update_config("setup_completado", 1).ok);
        QVERIFY(shell->db().update_tasa_dolar(36.5).ok);
        login(*shell, "admin", "admin");
        // Gives the shell all three rates. The dialog changes only the first, so the USDT and euro
        // labels must still show 40.25 and 39.10 at the end.
        shell->notify_tasa_change(36.5, 40.25, 39.1);
        const int rates_before = static_cast<int>(shell->db().get_raw_data("SELECT * FROM tasa_dia").size());

        shell->sidebar()->rate_button()->click();
        settle();
        RateDialog* d = shell->rate_dialog();
        QVERIFY(d && d->isVisible());
        QCOMPARE(d->windowTitle(), QString("Actualizar Tasa de Cambio"));
        QCOMPARE(d->size(), QSize(400, 300));
        QVERIFY(d->isModal());
        QCOMPARE(d->entry()->text(), QString("36.5"));
        // A second click does not open a second dialog.
        shell->update_tasa_ui();
        // Asking for the dialog while it is open must reuse it, or two dialogs could be saving
        // rates.
        QCOMPARE(shell->findChildren<RateDialog*>().size(), 1);

        for (const char* bad : {"0", "-5", "abc"}) {
            d->entry()->setText(bad);
            d->save_button()->click();
            QCOMPARE(env.dialogs->last()->kind, QString("error"));
            QCOMPARE(env.dialogs->last()->title, QString("Error"));
            QCOMPARE(env.dialogs->last()->text, QString("Ingrese un valor numérico válido mayor a cero"));
            QVERIFY(d->isVisible());
        }
        QCOMPARE(static_cast<int>(shell->db().get_raw_data("SELECT * FROM tasa_dia").size()), rates_before);

        // The field shows a value to edit: taking the focus selects it, so typing replaces it.
        d->entry()->setText("36.5");
        d->activateWindow();
        // Focus is first moved away so that the next line is a real focus change. The Tab reason
        // matters: a line edit selects its text on keyboard focus, and without the selection the
        // typed digits would be added to "36.5".
        d->save_button()->setFocus();
        d->entry()->setFocus(Qt::TabFocusReason);
        settle();
        QVERIFY(d->entry()->hasSelectedText());
        QCOMPARE(d->entry()->selectedText(), QString("36.5"));
        QTest::keyClicks(d->entry(), "38,25");
        QCOMPARE(d->entry()->text(), QString("38,25"));
        d->save_button()->click();
        settle();
        QCOMPARE(shell->db().get_tasa_dolar(), 38.25);
        QCOMPARE(shell->db().get_tasa_info().fuente, std::string("manual"));
        QVERIFY(!shell->sidebar()->tasa_marked_stale());
        QVERIFY(shell->sidebar()->tasa_date_label()->text().endsWith("· manual"));
        shell->update_tasa_ui();
        // A successful save closes the dialog, so the pointer is fetched again after reopening
        // instead of using the old one.
        d = shell->rate_dialog();

        d->entry()->setText("38");
        d->save_button()->click();
        settle();
        QCOMPARE(env.dialogs->last()->title, QString("Éxito"));
        QCOMPARE(env.dialogs->last()->text, QString("Tasa actualizada correctamente"));
        QVERIFY(shell->rate_dialog() == nullptr);
        QCOMPARE(shell->db().get_tasa_dolar(), 38.0);
        // The two good saves, 38.25 and 38, add one row each; the three bad values added none.
        QCOMPARE(static_cast<int>(shell->db().get_raw_data("SELECT * FROM tasa_dia").size()), rates_before + 2);
        QCOMPARE(shell->tasa_val(), 38.0);
        QCOMPARE(shell->sidebar()->bcv_label()->text(), QString("BCV: 38.00 Bs/$"));
        QCOMPARE(shell->sidebar()->usdt_label()->text(), QString("USDT: 40.25 Bs/$"));
        QCOMPARE(shell->sidebar()->euro_label()->text(), QString("EURO: 39.10 Bs/€"));
    }

    // Makes the write itself fail, with a valid number typed, to check that neither the dialog nor
    // the rate in use moves on before the database has accepted the value.
    void a_refused_write_is_reported_and_the_dialog_stays() {
        ShellEnv env;
        auto shell = env.make_shell();
        QVERIFY(shell->db().update_config("setup_completado", 1).ok);
        login(*shell, "admin", "admin");
        shell->update_tasa_ui();
        RateDialog* d = shell->rate_dialog();
        {
            // The connection lives only in this block, so it is released before the save tries to
            // write. The table goes after the dialog is open, which leaves the save to meet the
            // failure.
            auto conn = shell->db().get_connection();
            conn.execute("DROP TABLE tasa_dia");
            conn.commit();
        }
        d->entry()->setText("40");
        d->save_button()->click();
        settle();
        QCOMPARE(env.dialogs->last()->kind, QString("error"));
        QCOMPARE(env.dialogs->last()->title, QString("Error"));
        QVERIFY(!env.dialogs->last()->text.isEmpty());
        QVERIFY(shell->rate_dialog() != nullptr);
        // This test stores no rate beforehand, so the shell is still at 1.0; the typed 40 must
        // reach neither its value nor the label.
        QCOMPARE(shell->tasa_val(), 1.0);
        QCOMPARE(shell->sidebar()->bcv_label()->text(), QString("BCV: 1.00 Bs/$"));
    }
};

// Q_OBJECT is used in a .cpp here, so the .moc include has to follow the class for its slots to be
// found and run.
VENDARA_UI_TEST_MAIN(RateDialogTest)
#include "rate_dialog_test.moc"
