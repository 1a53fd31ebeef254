// "Respaldar ahora" and "Restaurar" in "Red y Respaldo", through the real tab: both run off the
// GUI thread and report on the status line and in a box; a restore of a chosen backup brings
// its data back after a restart, a foreign file is refused with nothing changed; the close of
// the register takes the day's backup in the background, once.
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "config_fixture.h"
#include "db/backup_archive.h"
#include "db/backup_retention.h"
#include "modules/config/network_backup_tab.h"
#include "support/temp_dir.h"

using namespace vendara::ui;
using namespace vendara::test::config_screen;
using vendara::test::settle;
namespace fs = std::filesystem;

namespace {
std::vector<std::string> backups(const fs::path& dir) {
    std::vector<std::string> out;
    if (!fs::exists(dir)) return out;
    for (const auto& e : fs::directory_iterator(dir))
        if (vendara::is_backup_file_name(e.path().filename().string(), ".db.gz") ||
            vendara::is_backup_file_name(e.path().filename().string(), ".sql.gz"))
            out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}
}  // namespace

class BackupRestoreTabTest : public QObject {
    Q_OBJECT
private slots:
    void backup_now_then_restore_brings_the_backup_back_after_a_restart();
    void a_foreign_file_is_refused_and_nothing_restarts();
    void the_first_register_close_takes_the_day_backup_in_the_background();
};

void BackupRestoreTabTest::backup_now_then_restore_brings_the_backup_back_after_a_restart() {
    Fixture f;
    auto* tab = f.view()->network_tab();
    const fs::path folder = f.env.data_dir() / "Backups";
    QVERIFY(f.db().add_product("HP-1", "Harina PAN", 1, 2, 3, "Unidad").ok);
    tab->backup_now_button()->click();
    // The buttons wait while the job runs, and come back with its outcome.
    QVERIFY(!tab->restore_button()->isEnabled());
    QTRY_COMPARE(f.boxes().count("info", "Respaldo"), 1);
    QVERIFY(tab->restore_button()->isEnabled());
    QVERIFY(f.boxes().last()->text.startsWith("Backup en: "));
    auto taken = backups(folder);
    QCOMPARE(taken.size(), size_t(1));
    QVERIFY(f.shell->status_label()->text().startsWith("Copia de seguridad: comprimiendo… "));

    QVERIFY(f.db().add_product("AZ-1", "Azúcar Montalbán", 1, 2, 3, "Unidad").ok);
    f.boxes().file_answers = {QString::fromStdString((folder / taken[0]).string())};
    f.boxes().yes_no_answers = {true};
    tab->restore_button()->click();
    QTRY_COMPARE(*f.restarts, 1);
    QCOMPARE(f.boxes().count("question", "Restaurar respaldo"), 1);
    QCOMPARE(f.boxes().count("info", "Respaldo restaurado"), 1);
    QVERIFY(f.boxes().last()->text.contains("La base anterior quedó en "));
    QVERIFY(f.boxes().last()->text.endsWith("Vendara POS se reiniciará ahora."));

    // The program started again: the backup's product is there, the later one is not.
    f.shell.reset();
    f.start(false);
    QCOMPARE(f.db().get_products("harina").size(), size_t(1));
    QVERIFY(f.db().get_products("azucar").empty());
}

void BackupRestoreTabTest::a_foreign_file_is_refused_and_nothing_restarts() {
    Fixture f;
    auto* tab = f.view()->network_tab();
    QVERIFY(f.db().add_product("HP-1", "Harina PAN", 1, 2, 3, "Unidad").ok);
    vendara::test::TempDir other;
    vendara::test::write_text(other / "fotos.db.gz", "no soy un respaldo");
    // Cancelling the question changes nothing either.
    f.boxes().file_answers = {QString::fromStdString((other / "fotos.db.gz").string())};
    f.boxes().yes_no_answers = {false};
    tab->restore_button()->click();
    settle();
    QCOMPARE(f.boxes().count("question", "Restaurar respaldo"), 1);
    QVERIFY(tab->restore_button()->isEnabled());

    f.boxes().file_answers = {QString::fromStdString((other / "fotos.db.gz").string())};
    f.boxes().yes_no_answers = {true};
    tab->restore_button()->click();
    QTRY_COMPARE(f.boxes().count("error", "Error"), 1);
    QCOMPARE(f.boxes().last()->text, QString("El archivo no es un respaldo de Vendara POS."));
    QCOMPARE(*f.restarts, 0);
    QCOMPARE(f.db().get_products("harina").size(), size_t(1));
    QVERIFY(f.boxes().count("file", "Seleccionar respaldo a restaurar") == 2);
}

void BackupRestoreTabTest::the_first_register_close_takes_the_day_backup_in_the_background() {
    Fixture f;
    const fs::path folder = f.env.data_dir() / "Backups";
    const int64_t admin = f.db().get_users("admin").at(0).usuario_id;
    QVERIFY(backups(folder).empty());
    for (int round = 0; round < 2; ++round) {
        QVERIFY(f.db().abrir_caja(admin, 10).ok);
        auto session = f.db().get_caja_abierta(admin);
        QVERIFY(session.has_value());
        QVERIFY(f.db().cerrar_caja(session->sesion_id, 10).ok);
        if (round == 0) {
            QTRY_VERIFY(f.shell->status_label()->text().startsWith("Copia de seguridad guardada: backup_"));
        } else {
            // The second close of the day finds a recent backup: no copy.
            f.shell->context().backup_job().wait();
            settle();
        }
        f.shell->context().backup_job().wait();
        QCOMPARE(backups(folder).size(), size_t(1));
    }
    // The exit after it has nothing left to copy either, and ends.
    f.shell->quit_app();
    QTRY_COMPARE(*f.env.exits, std::vector<int>({0}));
    QCOMPARE(backups(folder).size(), size_t(1));
    QVERIFY(!f.shell->isVisible());
}

VENDARA_UI_TEST_MAIN(BackupRestoreTabTest)
#include "backup_restore_tab_test.moc"
