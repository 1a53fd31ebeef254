// The dashboard as the shell shows it: the receivables-due card opens Cuentas por Cobrar, the
// whole view fits a 1366×768 window without scrolling (the charts give up height) and keeps its
// charts at full size on a larger screen, and the figures follow a sale made elsewhere.
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include "back_office_fixture.h"

using namespace vendara::ui;
using namespace vendara::test::back_office;
using vendara::test::PosBench;
using vendara::test::settle;

class DashboardCardsTest : public QObject {
    Q_OBJECT
private slots:
    void the_receivables_card_opens_the_receivables();
    void it_fits_the_window_without_scrolling();
};

namespace {

QWidget* card_titled(DashboardModule* dash, const QString& title) {
    QLabel* value = dash->card_value(title);
    if (!value) return nullptr;
    // The card is the value label's frame: the ancestor that carries the card's style.
    for (QWidget* w = value->parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<QFrame*>(w) && w->minimumHeight() == w->maximumHeight() && w->minimumHeight() > 60) return w;
    return nullptr;
}

}  // namespace

void DashboardCardsTest::the_receivables_card_opens_the_receivables() {
    PosBench b;
    auto* dash = open_dashboard(b);
    QWidget* due = card_titled(dash, "CXC POR VENCER");
    QVERIFY(due);
    QVERIFY(!b.shell->cxc_window() || !b.shell->cxc_window()->isVisible());
    QTest::mouseClick(due, Qt::LeftButton, {}, due->rect().center());
    settle();
    QVERIFY(b.shell->cxc_window());
    QVERIFY(b.shell->cxc_window()->isVisible());
    QVERIFY(dynamic_cast<AccountsReceivableModule*>(b.shell->cxc_window()->view()));
    // The other cards stay where they are: a click on the sales card opens nothing.
    b.shell->cxc_window()->close();
    settle();
    QWidget* sales = card_titled(dash, "VOLUMEN VENTAS (USD)");
    QVERIFY(sales);
    QTest::mouseClick(sales, Qt::LeftButton, {}, sales->rect().center());
    settle();
    QVERIFY(!b.shell->cxc_window() || !b.shell->cxc_window()->isVisible());
}

void DashboardCardsTest::it_fits_the_window_without_scrolling() {
    PosBench b;
    b.add_product("CF", "Café", 12.5, 10);
    b.open_cash(0);
    terminal_cash_sale(b, {"CF"});
    b.close_pos();
    auto* dash = open_dashboard(b);
    QCOMPARE(dash->card_value("OPERACIONES")->text(), QString("1"));
    struct Size {
        int w, h;
        bool full_charts;  // room for the charts' full 300 px
    };
    for (const Size s : {Size{1366, 768, false}, Size{1920, 1080, true}}) {
        b.shell->resize(s.w, s.h);
        settle();
        auto* area = dash->findChild<QScrollArea*>();
        QVERIFY(area);
        QVERIFY2(area->verticalScrollBar()->maximum() == 0,
                 qPrintable(QString("%1x%2 scrolls by %3").arg(s.w).arg(s.h).arg(area->verticalScrollBar()->maximum())));
        // Both charts whole inside the visible area, never shorter than they can be read.
        for (QWidget* chart : {dash->trend_chart(), dash->distribution_chart()}) {
            const QRect r(chart->mapTo(area->viewport(), QPoint(0, 0)), chart->size());
            QVERIFY2(area->viewport()->rect().contains(r), qPrintable(QString("%1x%2").arg(s.w).arg(s.h)));
            QVERIFY(chart->height() >= 150);
            if (s.full_charts) QCOMPARE(chart->height(), 300);
        }
    }
    // A sale made at the terminal while the dashboard shows reaches its cards.
    terminal_cash_sale(b, {"CF", "CF"});
    b.close_pos();
    b.shell->show_dashboard();
    dash = dynamic_cast<DashboardModule*>(b.shell->current_view());
    QVERIFY(dash);
    QTRY_COMPARE(dash->card_value("OPERACIONES")->text(), QString("2"));
}

VENDARA_UI_TEST_MAIN(DashboardCardsTest)
#include "dashboard_cards_test.moc"
