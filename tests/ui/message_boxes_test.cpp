#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "ui/support/shell_env.h"
#include "widgets/dialogs.h"

using namespace vendara::ui;

// The program's own message boxes (not the scripted ones the other tests install): Spanish
// buttons, and the answer of the button pressed.
class MessageBoxesTest : public QObject {
    Q_OBJECT

    // Once the box is open, records its buttons and presses the one labelled `press`.
    void answer_with(const QString& press, QStringList* seen) {
        QTimer::singleShot(0, [press, seen] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible()) continue;
                QAbstractButton* target = nullptr;
                for (QAbstractButton* b : box->buttons()) {
                    *seen << b->text();
                    if (b->text() == press) target = b;
                }
                // Without the expected button the box is closed anyway, so the test fails
                // instead of waiting forever.
                if (target) target->click();
                else box->done(-1);
            }
        });
    }

private slots:
    void init() { set_dialogs(nullptr); }

    void questions_answer_si_or_no() {
        QStringList seen;
        answer_with("Sí", &seen);
        QVERIFY(dialogs().ask_yes_no(nullptr, "Confirmar", "¿Continuar?"));
        QCOMPARE(seen, (QStringList{"Sí", "No"}));
        seen.clear();
        answer_with("No", &seen);
        QVERIFY(!dialogs().ask_yes_no(nullptr, "Confirmar", "¿Continuar?"));
    }

    void notices_close_with_aceptar() {
        for (auto show : std::vector<std::function<void()>>{
                 [] { dialogs().info(nullptr, "Éxito", "Listo"); },
                 [] { dialogs().warning(nullptr, "Aviso", "Cuidado"); },
                 [] { dialogs().error(nullptr, "Error", "Falló"); }}) {
            QStringList seen;
            answer_with("Aceptar", &seen);
            show();
            QCOMPARE(seen, QStringList{"Aceptar"});
        }
    }
};

VENDARA_UI_TEST_MAIN(MessageBoxesTest)
#include "message_boxes_test.moc"
