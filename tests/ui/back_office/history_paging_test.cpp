// The sales history's list over a long history, through its model and the real view: it opens on
// its first page with "Más de 100", the exact count arrives from the background, every page is
// read by key in any order while sales land in the same second, filters page the same way, and
// the code and date headings turn the whole list around while the others leave it as it is.
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>
#include <set>

#include "back_office_fixture.h"
#include "modules/reports/reports_module.h"
#include "modules/reports/sales_history_model.h"
#include "ui/pos/pos_fixture.h"

using namespace vendara::ui;
using namespace vendara::test::back_office;
using vendara::test::PosBench;
using vendara::test::settle;

namespace {

constexpr int N = 1234;

// N sales, every third on the second day, all at the same second; totals 1..N dollars.
void fill(PosBench& b, int from, int count) {
    auto conn = b.db().get_connection();
    conn.execute("BEGIN TRANSACTION");
    for (int i = from; i < from + count; ++i)
        conn.execute("INSERT INTO venta (venta_codigo, venta_fecha, venta_hora, venta_total, venta_pagado, "
                     "venta_cambio, venta_tipo, usuario_id, cliente_id, tasa_cambio) "
                     "VALUES (%s, %s, '10:00:00', %s, %s, 0, 'Contado', 1, 1, 2)",
                     {"P-" + std::to_string(10000 + i), i % 3 == 0 ? "2026-01-02" : "2026-01-01", i * 1.0, i * 1.0});
    conn.commit();
}

std::vector<std::string> codes_by_sql(PosBench& b, const std::string& where, int64_t upto, bool oldest_first) {
    auto conn = b.db().get_connection();
    std::vector<std::string> out;
    for (const auto& r : conn.execute("SELECT venta_codigo FROM venta WHERE venta_id <= %s" + where +
                                          (oldest_first ? " ORDER BY venta_id ASC" : " ORDER BY venta_id DESC"),
                                      {upto})
                             .fetchall())
        out.push_back(r[0].as_text());
    return out;
}

// Every row of the model, pages in the order given by `rows_first` and then the rest, with two
// sales recorded after each page read.
std::vector<std::string> read_all(PosBench& b, SalesHistoryModel& m, const std::vector<int>& rows_first, int& added) {
    std::map<int, std::string> got;
    auto take = [&](int row) {
        std::optional<vendara::Row> r = m.row_at(row);
        if (!r) return;
        got[row] = (*r)["venta_codigo"].as_text();
    };
    std::vector<int> order = rows_first;
    for (int r = 0; r < m.rowCount(); ++r) order.push_back(r);
    int pages = m.pages_read();
    for (int row : order) {
        take(row);
        if (m.pages_read() != pages) {
            pages = m.pages_read();
            fill(b, 50000 + added, 2);
            added += 2;
        }
    }
    std::vector<std::string> out;
    for (auto& [row, code] : got) out.push_back(code);
    return out;
}

}  // namespace

class HistoryPagingTest : public QObject {
    Q_OBJECT
private slots:
    void model_opens_on_one_page_and_reads_every_page_by_key();
    void view_counts_in_the_background_and_turns_the_list_around();
};

void HistoryPagingTest::model_opens_on_one_page_and_reads_every_page_by_key() {
    PosBench b;
    fill(b, 1, N);
    SalesHistoryModel m(b.db());
    struct Case {
        const char* name;
        vendara::HistoryFilter filter;
        std::string where;
        bool oldest_first;
    };
    vendara::HistoryFilter all, second_day, code;
    second_day.date_from = second_day.date_to = "2026-01-02";
    code.search = "P-10";  // P-10001..P-10999
    const std::vector<Case> cases = {
        {"todas", all, "", false},
        {"todas, antiguas primero", all, "", true},
        {"segundo día", second_day, " AND venta_fecha = '2026-01-02'", false},
        {"segundo día, antiguas primero", second_day, " AND venta_fecha = '2026-01-02'", true},
        {"código", code, " AND venta_codigo LIKE '%P-10%'", false},
    };
    int added = 0;
    for (const Case& c : cases) {
        m.set_filter(c.filter);
        m.set_oldest_first(c.oldest_first);
        m.reload();
        const int64_t upto = m.upto_id();
        const std::vector<std::string> want = codes_by_sql(b, c.where, upto, c.oldest_first);
        QVERIFY2(want.size() > static_cast<size_t>(SalesHistoryModel::PAGE_SIZE), c.name);
        // Opened on its first page: one read, the count only bounded.
        QCOMPARE(m.pages_read(), 1);
        QCOMPARE(m.rowCount(), SalesHistoryModel::PAGE_SIZE);
        QVERIFY2(!m.count_known(), c.name);
        QCOMPARE((*m.row_at(0))["venta_codigo"].as_text(), want.front());
        // Sales land before the count arrives: it is the count under the list's key.
        fill(b, 60000 + added, 3);
        added += 3;
        QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
        m.set_blocks(b.db().get_sales_history_blocks(c.filter, upto, c.oldest_first));
        QVERIFY2(m.count_known(), c.name);
        QCOMPARE(m.rowCount(), static_cast<int>(want.size()));
        QCOMPARE(inserted.count(), 1);
        // A count read under another key, or for the other order, is not this list's.
        m.set_blocks(b.db().get_sales_history_blocks(c.filter, upto + 1, c.oldest_first));
        m.set_blocks(b.db().get_sales_history_blocks(c.filter, upto, !c.oldest_first));
        QCOMPARE(m.rowCount(), static_cast<int>(want.size()));
        // The last page first, then one in the middle, then every row from the top.
        const int last = m.rowCount() - 1;
        const std::vector<std::string> seen = read_all(b, m, {last, last / 2, last / 2 - 1, 0}, added);
        QVERIFY2(seen == want, c.name);
        QVERIFY2(std::set<std::string>(seen.begin(), seen.end()).size() == seen.size(), c.name);
        QCOMPARE((*m.row_at(last))["venta_codigo"].as_text(), want.back());
        QVERIFY(!m.row_at(last + 1));
    }
    // A list that fits one page knows its count at once.
    vendara::HistoryFilter one;
    one.search = "P-1123";  // P-11230..P-11234
    m.set_filter(one);
    m.reload();
    QVERIFY(m.count_known());
    QCOMPARE(m.rowCount(), 5);
    QCOMPARE(m.pages_read(), 1);
}

void HistoryPagingTest::view_counts_in_the_background_and_turns_the_list_around() {
    PosBench b;
    fill(b, 1, N);
    ReportsModule* h = open_history(b);
    SalesHistoryModel* m = h->model();
    QVERIFY(m->count_known());
    QCOMPARE(m->rowCount(), N);
    QCOMPARE(h->count_label()->text(), QString::number(N));
    QCOMPARE(h->total_usd_label()->text(), QString("$ 761,995.00"));  // N(N+1)/2
    QCOMPARE(m->index(0, SalesHistoryModel::Codigo).data().toString(), QString("P-11234"));
    // The date heading turns the whole list: the oldest sale first, counted and summed again.
    QHeaderView* header = h->table()->horizontalHeader();
    auto wait_totals = [h] {
        QSignalSpy spy(h, &ReportsModule::totals_ready);
        if (h->totals_pending()) QVERIFY(spy.wait(10000));
    };
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(SalesHistoryModel::Fecha) + 10, header->height() / 2));
    wait_totals();
    QVERIFY(m->oldest_first());
    QCOMPARE(m->index(0, SalesHistoryModel::Codigo).data().toString(), QString("P-10001"));
    QCOMPARE(m->rowCount(), N);
    QCOMPARE(m->index(N - 1, SalesHistoryModel::Codigo).data().toString(), QString("P-11234"));
    QCOMPARE(h->count_label()->text(), QString::number(N));
    QCOMPARE(h->total_usd_label()->text(), QString("$ 761,995.00"));
    // A money heading leaves the order as it is; the arrow stays on the date.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(SalesHistoryModel::TotalUsd) + 10, header->height() / 2));
    settle();
    QVERIFY(m->oldest_first());
    QCOMPARE(header->sortIndicatorSection(), static_cast<int>(SalesHistoryModel::Fecha));
    QCOMPARE(m->index(0, SalesHistoryModel::Codigo).data().toString(), QString("P-10001"));
    QVERIFY(!m->headerData(SalesHistoryModel::TotalUsd, Qt::Horizontal, Qt::ToolTipRole).toString().isEmpty());
    // A filter pages the same way: the second day only, newest first again.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(SalesHistoryModel::Fecha) + 10, header->height() / 2));
    wait_totals();
    QVERIFY(!m->oldest_first());
    h->range_combo()->setCurrentIndex(5);
    h->from_edit()->setDate(QDate(2026, 1, 2));
    h->to_edit()->setDate(QDate(2026, 1, 2));
    settle();
    wait_totals();
    const std::vector<std::string> want = codes_by_sql(b, " AND venta_fecha = '2026-01-02'", m->upto_id(), false);
    QCOMPARE(m->rowCount(), static_cast<int>(want.size()));
    QCOMPARE(h->count_label()->text(), QString::number(want.size()));
    h->table()->scrollToBottom();
    h->table()->viewport()->repaint();
    QCOMPARE(m->index(m->rowCount() - 1, 0).data().toString().toStdString(), want.back());
    QCOMPARE(m->index(0, 0).data().toString().toStdString(), want.front());
}

VENDARA_UI_TEST_MAIN(HistoryPagingTest)
#include "history_paging_test.moc"
