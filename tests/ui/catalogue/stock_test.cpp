// Stock as a shopkeeper handles it, through the real windows: a supplier, a purchase of ten
// products in bolívares, a waste adjustment, a count of a category, a product's kardex and its
// exports, the low-stock list and the product form's minimum. Every step ends with the check
// that each product's movements add up to its stock.
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "catalogue_fixture.h"
#include "modules/dashboard/dashboard_module.h"
#include "modules/inventory/adjustment_window.h"
#include "modules/inventory/count_window.h"
#include "modules/inventory/kardex_dialog.h"
#include "modules/inventory/low_stock_window.h"
#include "modules/inventory/product_form.h"
#include "modules/inventory/stock_table_model.h"
#include "modules/purchases/purchase_window.h"
#include "modules/purchases/purchases_module.h"
#include "modules/purchases/supplier_window.h"
#include "support/ledger_check.h"
#include "util/money.h"

using namespace vendara;
using namespace vendara::ui;
using vendara::test::CatalogueFixture;
using vendara::test::settle;

namespace {

// Reads the display text, so comparisons include the currency sign and the rounding. edit() goes
// through setData as a cell editor does and returns false when the model refuses the text.
QString cell(QAbstractItemModel* m, int row, int col) { return m->index(row, col).data().toString(); }
bool edit(StockTableModel* m, int row, int col, const QString& text) { return m->setData(m->index(row, col), text, Qt::EditRole); }

// Ten products of a category "Licores" and two of "Víveres".
struct Shop {
    // Ids as the database gave them; bottles[i] is the product whose code is L100 + i.
    int64_t licores = 0, viveres = 0;
    std::vector<int64_t> bottles;
    int64_t harina = 0, arroz = 0;
    explicit Shop(CatalogueFixture& fx) {
        licores = fx.category("Licores");
        viveres = fx.category("Víveres");
        const char* names[] = {"Ron Añejo 0,75 L", "Whisky 12 años", "Cerveza Polar Caja", "Vino Tinto", "Vodka 1 L",
                               "Anís Cartujo",     "Sangría 1,5 L",  "Ginebra 0,7 L",       "Tequila", "Brandy"};
        // Bottle i costs 2 + i, sells at twice that and starts with 6 in stock: L103 costs 5 and
        // sells at 10. The average costs, the low-stock list and the purchase totals further down
        // are worked out from these figures.
        for (int i = 0; i < 10; ++i)
            bottles.push_back(fx.product("L" + std::to_string(100 + i), names[i], 2.0 + i, 4.0 + 2 * i, 6, "Botella",
                                         licores));
        harina = fx.product("7591001", "Harina PAN", 1.0, 1.4, 40, "Unidad", viveres);
        arroz = fx.product("7592002", "Arroz Mary 1 Kg", 1.2, 1.7, 25, "Kilogramo", viveres);
    }
};

}  // namespace

// Each slot builds its own fixture and shop, so movements made in one test do not reach the next.
class StockTest : public QObject {
    Q_OBJECT
private slots:
    void a_supplier_and_a_purchase_of_ten_products_in_bolivares() {
        CatalogueFixture fx;
        Shop shop(fx);
        // The rate is set before the purchase window opens, because the window takes it as its
        // starting rate.
        QVERIFY(fx.db.update_tasa_dolar(40.0).ok);
        PurchasesModule view(nullptr, fx.db);
        view.resize(1366, 768);
        view.show();

        SupplierWindow sw(&view, fx.db);
        sw.name_entry()->setText("Distribuidora La Montaña");
        // The lower-case letter is stored as a capital.
        sw.rif_entry()->setText("j-40123456-7");
        sw.phone_entry()->setText("0414-5550101");
        sw.contact_entry()->setText("Luis Pérez");
        QVERIFY(sw.save());
        QCOMPARE(fx.db.get_proveedores().at(0).rif, std::string("J-40123456-7"));
        // The supplier was saved from a separate window, so the view is told to read the list
        // again.
        view.reload_suppliers();

        PurchaseWindow* w = view.open_purchase_window();
        QCOMPARE(w->rate_entry()->text(), QString("40.00"));  // the day's rate to start from
        // Passing the id also selects the new supplier, whose name then appears in the list of
        // purchases.
        w->reload_suppliers(sw.saved_id());
        w->invoice_entry()->setText("F-000123");
        // The currency is found by the code stored with the entry, independent of its position or
        // visible text.
        w->currency_combo()->setCurrentIndex(w->currency_combo()->findData("VES"));
        // Codes as a barcode reader types them, each followed by Enter.
        for (int i = 0; i < 10; ++i) {
            // Enter looks the code up and adds a line with quantity 1, and the next code can
            // follow in the same field.
            w->search_entry()->setText(QString("L%1").arg(100 + i));
            QTest::keyClick(w->search_entry(), Qt::Key_Return);
        }
        w->search_entry()->setText("L100");  // the same code again adds to its line
        QTest::keyClick(w->search_entry(), Qt::Key_Return);
        QCOMPARE(w->model()->rowCount(), 10);
        QCOMPARE(cell(w->model(), 0, 2), QString("2"));
        QCOMPARE(cell(w->model(), 0, 3), QString("Bs 80.00"));  // $2.00 at 40, as a start
        // Words and a quantity of zero are refused by the model itself, so such a line never
        // reaches save().
        QVERIFY(!edit(w->model(), 0, 2, "abc"));
        QVERIFY(!edit(w->model(), 0, 2, "0"));
        for (int i = 0; i < 10; ++i) {
            QVERIFY(edit(w->model(), i, 2, "12"));
            QVERIFY(edit(w->model(), i, 3, QString::number(120 + 40 * i)));  // Bs: $3.00 + $1.00 x i
        }
        QCOMPARE(cell(w->model(), 1, 4), QString("$ 4.00"));
        // 12 x (120 + 160 + ... + 480) = 12 x 3000
        QCOMPARE(w->totals_label()->text(), QString("10 líneas · Total: $ 900.00 · Bs 36,000.00"));
        QVERIFY(w->save());
        const int64_t compra = w->saved_id();
        settle();
        QCOMPARE(fx.boxes().last()->text, QString("Compra %1 registrada.").arg(compra));

        // Stock up by 12 each; the cost is the average of the 6 there at $2+i and the 12 at $3+i.
        for (int i = 0; i < 10; ++i) {
            auto p = fx.db.get_product_by_id(shop.bottles[size_t(i)]);
            QCOMPARE(p->stock, 18.0);
            // For the first bottle: (6 x 2 + 12 x 3) / 18 = 48 / 18 = 2.67.
            QCOMPARE(p->precio_compra, round_to((6 * (2.0 + i) + 12 * (3.0 + i)) / 18, 2));
        }
        QCOMPARE(view.model()->rowCount(), 1);
        QCOMPARE(cell(view.model(), 0, 2), QString("Distribuidora La Montaña"));
        QCOMPARE(cell(view.model(), 0, 4), QString("Bs"));
        // The list keeps the amount in the currency of the invoice and shows the dollar value
        // beside it.
        QCOMPARE(cell(view.model(), 0, 6), QString("36,000.00"));
        QCOMPARE(cell(view.model(), 0, 7), QString("$ 900.00"));
        QCOMPARE(view.totals_label()->text(), QString("Total del período (sin anuladas): $ 900.00 · Bs 36,000.00"));
        // The helper returns a description of each mismatch, so comparing with an empty string
        // prints the problem itself when it fails.
        QCOMPARE(QString::fromStdString(vendara::test::ledger_problems(fx.db)), QString());

        // Voided with its reason: the stock goes out again.
        fx.boxes().text_answers = {QString("Factura duplicada")};
        QVERIFY(view.void_row(0));
        QCOMPARE(fx.db.get_product_by_id(shop.bottles[0])->stock, 6.0);
        QCOMPARE(fx.db.get_product_by_id(shop.bottles[0])->precio_compra, 2.0);  // the cost before it
        // The voided purchase stays in the list with its reason and only leaves the totals.
        QVERIFY(cell(view.model(), 0, 9).startsWith("Anulada: Factura duplicada"));
        QCOMPARE(view.totals_label()->text(), QString("Total del período (sin anuladas): $ 0.00 · Bs 0.00"));
        QCOMPARE(QString::fromStdString(vendara::test::ledger_problems(fx.db)), QString());
    }

    void a_waste_adjustment_a_count_of_a_category_and_the_kardex() {
        CatalogueFixture fx;
        Shop shop(fx);
        // Movements are recorded under the session's user, whose name the kardex shows further
        // down, so this comes before the first adjustment.
        fx.db.set_session_user(1);

        // Waste: three bags of flour, by barcode.
        AdjustmentWindow aw(nullptr, fx.db, std::nullopt);
        aw.code_entry()->setText("7591001");
        QTest::keyClick(aw.code_entry(), Qt::Key_Return);
        QVERIFY(aw.product_label()->text().contains("Harina PAN · Stock actual: 40"));
        // The quantity is typed without a sign; the reason "Merma" makes it an outgoing 3.
        aw.quantity_entry()->setText("3");
        aw.reason_combo()->setCurrentText("Merma");
        aw.note_entry()->setText("Bolsas rotas");
        QVERIFY(aw.apply());
        QCOMPARE(fx.db.get_stock(shop.harina), 37.0);
        QCOMPARE(fx.boxes().last()->text, QString("Ajuste aplicado a «Harina PAN»: -3 (Merma)."));
        // More than there is is refused and nothing changes.
        AdjustmentWindow too_much(nullptr, fx.db, shop.arroz);
        too_much.quantity_entry()->setText("30");
        QVERIFY(!too_much.apply());
        QVERIFY(fx.boxes().last()->text.contains("en negativo"));
        QCOMPARE(fx.db.get_stock(shop.arroz), 25.0);

        // A count of "Víveres": rice is short by 2, flour as the system says.
        CountWindow cw(nullptr, fx.db);
        cw.scope_combo()->setCurrentText("Categoría: Víveres");
        cw.load_products();
        QCOMPARE(cw.model()->rowCount(), 2);
        // The order of the two rows is not assumed. With exactly two of them, 1 - rice is the
        // flour.
        int rice = cell(cw.model(), 0, 1).startsWith("Arroz") ? 0 : 1;
        QVERIFY(edit(cw.model(), rice, 3, "23"));
        QVERIFY(edit(cw.model(), 1 - rice, 3, "37"));
        // 23 counted against 25 in the system; at a cost of 1.20 each that is -2.40.
        QCOMPARE(cell(cw.model(), rice, 4), QString("-2"));
        QCOMPARE(cell(cw.model(), rice, 5), QString("$ -2.40"));
        // The flour was counted at 37, the stock after the waste, so only the rice differs.
        QVERIFY(cw.summary()->text().contains("1 con diferencia"));
        // Counts read from a file replace what was typed.
        QString csv = fx.file("conteo.csv", "Código;Cantidad\n7592002;22,5\n9999;4\n");
        QVERIFY(cw.import_counts(csv));
        QVERIFY(fx.boxes().last()->text.contains("9999"));
        QCOMPARE(cell(cw.model(), rice, 4), QString("-2.5"));
        fx.boxes().yes_no_answers = {true};
        QVERIFY(cw.apply());
        // The count sets the stock to what was found: 25 becomes 22.5 through a movement of -2.5.
        QCOMPARE(fx.db.get_stock(shop.arroz), 22.5);
        QCOMPARE(fx.db.get_stock(shop.harina), 37.0);
        QCOMPARE(QString::fromStdString(vendara::test::ledger_problems(fx.db)), QString());

        // The kardex of the rice: opening, count; of the flour: opening, waste.
        KardexDialog kd(nullptr, fx.db, shop.harina, "Harina PAN");
        // The opening movement comes from creating the product with 40 in stock.
        QCOMPARE(kd.model()->rowCount(), 2);
        QCOMPARE(cell(kd.model(), 0, 1), QString("Inventario inicial"));
        QCOMPARE(cell(kd.model(), 1, 1), QString("Ajuste"));
        QCOMPARE(cell(kd.model(), 1, 2), QString("-3"));
        // This column is the stock after the movement, 40 - 3.
        QCOMPARE(cell(kd.model(), 1, 3), QString("37"));
        QCOMPARE(cell(kd.model(), 1, 6), QString("Administrador"));
        QCOMPARE(cell(kd.model(), 1, 7), QString("Merma: Bolsas rotas"));
        // The filter is chosen by its stored key and takes effect with reload().
        kd.type_combo()->setCurrentIndex(kd.type_combo()->findData("ajuste"));
        kd.reload();
        QCOMPARE(kd.model()->rowCount(), 1);
        // A range that lies wholly in the future must give an empty list.
        kd.from_edit()->setDate(QDate::currentDate().addDays(1));
        kd.to_edit()->setDate(QDate::currentDate().addDays(5));
        kd.reload();
        QCOMPARE(kd.model()->rowCount(), 0);
        kd.from_edit()->setDate(QDate::currentDate());
        // The first entry shows every type again, so both movements are back for the exports. The
        // end date still lies ahead, which does no harm.
        kd.type_combo()->setCurrentIndex(0);
        kd.reload();

        const QString dir = QString::fromStdString(fx.env.root().string());
        QVERIFY(kd.export_to(dir + "/kardex.csv", false));
        QFile f(dir + "/kardex.csv");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        // Quantities have three decimals and costs two, with decimal commas. The number after
        // "AJ-" is left out of the comparison.
        QVERIFY2(text.contains("Ajuste;-3,000;37,000;1,00;AJ-"), qPrintable(text));
        QVERIFY(text.contains("Merma: Bolsas rotas"));
        // The second argument chooses the spreadsheet format; false above gave plain text.
        QVERIFY(kd.export_to(dir + "/kardex.xlsx", true));
        QProcess unzip;
        // An xlsx file is a zip archive that usually keeps its cell texts in this shared table.
        // The check needs the unzip program on the machine.
        unzip.start("unzip", {"-p", dir + "/kardex.xlsx", "xl/sharedStrings.xml"});
        QVERIFY(unzip.waitForFinished(10000));
        const QString strings = QString::fromUtf8(unzip.readAllStandardOutput());
        QVERIFY2(strings.contains("Harina PAN") && strings.contains("Inventario inicial") &&
                     strings.contains("Merma: Bolsas rotas"),
                 qPrintable(strings));
    }

    void the_minimum_stock_and_the_low_stock_list() {
        CatalogueFixture fx;
        Shop shop(fx);
        // A new product with a minimum of its own, through the form.
        ProductForm form(nullptr, fx.db, std::nullopt);
        form.code_entry()->setText("7593003");
        form.name_entry()->setText("Aceite Vatel 1 L");
        form.cost_entry()->setText("2");
        form.price_entry()->setText("3");
        form.stock_entry()->setText("8");
        form.minimum_entry()->setText("abc");
        // A minimum that cannot be read stops the whole save: the product must not be created
        // without it.
        QVERIFY(!form.save());
        QVERIFY(fx.boxes().last()->text.contains("El stock mínimo"));
        QVERIFY(!fx.by_code("7593003"));
        form.minimum_entry()->setText("10");
        QVERIFY(form.save());
        const int64_t aceite = fx.by_code("7593003")->id;
        QCOMPARE(fx.db.get_stock_minimo(aceite), 10.0);
        // Reopened, the form shows it; emptied, the default applies again.
        InventoryProduct row;
        row.id = aceite;
        row.code = "7593003";
        row.name = "Aceite Vatel 1 L";
        row.purchase_price = 2;
        row.selling_price = 3;
        row.stock = 8;
        row.unit = "Unidad";
        ProductForm again(nullptr, fx.db, row);
        QCOMPARE(again.minimum_entry()->text(), QString("10.0"));

        // Low: the oil (8, its minimum 10) and the bottles at the default 5 after one of each was used.
        fx.db.set_session_user(1);
        // One bottle of each leaves 6 - 1 = 5, equal to the default minimum: a stock that just
        // reaches its minimum already counts as low. The other bottles stay at 6 and are not
        // listed.
        for (int64_t b : {shop.bottles[0], shop.bottles[1]}) QVERIFY(fx.db.ajustar_stock({{b, -1}}, "Consumo interno").ok);
        LowStockWindow* lw = open_low_stock_window(nullptr, fx.db);
        QCOMPARE(lw->model()->rowCount(), 3);
        QCOMPARE(cell(lw->model(), 0, 1), QString("Aceite Vatel 1 L"));
        QCOMPARE(cell(lw->model(), 0, 4), QString("10"));
        // A minimum that comes from the default is marked, to tell it from one set on the product.
        QCOMPARE(cell(lw->model(), 1, 4), QString("5 (predeterminado)"));
        const QString path = QString::fromStdString((fx.env.root() / "compra.csv").string());
        QVERIFY(lw->export_to(path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        // Up to twice the minimum: 20 - 8 oil, 10 - 5 rum.
        QVERIFY2(text.contains("7593003;Aceite Vatel 1 L;Unidad;8,000;10,000;12,000;2,00;24,00"), qPrintable(text));
        QVERIFY2(text.contains("L100;Ron Añejo 0,75 L;Botella;5,000;5,000;5,000;2,00;10,00"), qPrintable(text));
        lw->close();

        // The dashboard counts the same three, and its card opens the same list.
        DashboardModule dash(nullptr, fx.db);
        dash.resize(1366, 768);
        dash.show();
        settle();
        QWidget* card = dash.findChild<QWidget*>("lowStockCard");
        QVERIFY(card);
        bool counted = false;
        // Any label on the card that reads exactly "3" will do, so the check does not depend on
        // how the card is laid out.
        for (QLabel* l : card->findChildren<QLabel*>()) counted = counted || l->text() == "3";
        QVERIFY(counted);
        QTest::mouseClick(card, Qt::LeftButton);
        settle();
        LowStockWindow* from_card = nullptr;
        // The list opened from the card is looked for among the top-level windows. The earlier one
        // has been closed, so its pointer is only compared and not used.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* l = qobject_cast<LowStockWindow*>(w); l && l != lw && l->isVisible()) from_card = l;
        QVERIFY(from_card);
        QCOMPARE(from_card->model()->rowCount(), 3);
        from_card->close();
        QCOMPARE(QString::fromStdString(vendara::test::ledger_problems(fx.db)), QString());
    }
};

namespace {

// --measure-kardex N: the kardex window of a product with N movements, from construction to
// drawn, in milliseconds (the figure for the notes; not a test).
int measure_kardex(int movements) {
    CatalogueFixture fx;
    const int64_t pid = fx.product("K1", "Producto con historia", 1, 2, 100000);
    {
        // The block ends the connection object's life before the dialog reads the movements.
        auto conn = fx.db.get_connection();
        // One transaction around all the inserts spares a commit per batch; the two engines start
        // it with different words.
        conn.execute(fx.db.engine == "sqlite" ? "BEGIN IMMEDIATE" : "START TRANSACTION");
        const std::string day = QDate::currentDate().toString("yyyy-MM-dd").toStdString();
        // Rows go in batches of 500, the last one shorter: 1200 movements make 500, 500 and 200.
        for (int done = 0; done < movements; done += 500) {
            // Each movement has quantity 0 and a resulting stock of 100000, so any number of them
            // still agrees with the product's stock.
            std::string sql = "INSERT INTO inventario_movimiento (producto_id, movimiento_fecha, movimiento_tipo, "
                              "movimiento_cantidad, movimiento_stock_resultante, movimiento_costo_unitario, "
                              "movimiento_referencia, usuario_id, movimiento_motivo) VALUES ";
            for (int k = 0; k < 500 && done + k < movements; ++k)
                sql += std::string(k ? ", " : "") + "(" + std::to_string(pid) + ", '" + day +
                       " 10:00:00', 'ajuste', 0, 100000, 1, 'AJ-1', 1, 'Corrección')";
            conn.execute(sql);
        }
        conn.commit();
    }
    // The clock starts after the rows are in, so only opening and drawing are measured.
    QElapsedTimer t;
    t.start();
    KardexDialog kd(nullptr, fx.db, pid, "Producto con historia");
    kd.show();
    QCoreApplication::processEvents();
    // grab() renders the window into an image, so the drawing is included even if nothing has been
    // painted on a screen.
    kd.grab();
    const qint64 ms = t.elapsed();
    // The count is one more than asked for, because creating the product with stock adds an
    // opening movement.
    std::printf("kardex window with %d movements (%d rows): %lld ms to open and draw\n", movements + 1,
                kd.model()->rowCount(), static_cast<long long>(ms));
    return 0;
}

// --screenshots DIR: a purchase in bolívares, an adjustment, a count and a kardex, at 1366x768
// and 1920x1080 (the purchases view) and at the windows' own sizes.
int take_screenshots(const QString& dir) {
    QDir().mkpath(dir);
    CatalogueFixture fx;
    Shop shop(fx);
    fx.db.update_tasa_dolar(52.35);
    fx.db.set_session_user(1);
    fx.db.guardar_proveedor({0, "Distribuidora La Montaña", "J-40123456-7", "0414-5550101", "Luis Pérez", ""});
    int failures = 0;
    // A picture that cannot be written is counted and the run goes on; the total decides the exit
    // code.
    auto save = [&](QWidget* w, const QString& name) {
        if (!w->grab().save(dir + "/" + name + ".png")) ++failures;
    };
    // Both rounds use the same shop, so the purchase of the first also appears in the view of the
    // second.
    for (QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        PurchasesModule view(nullptr, fx.db);
        view.resize(size);
        view.show();
        PurchaseWindow* w = view.open_purchase_window();
        w->reload_suppliers(fx.db.get_proveedores().at(0).id);
        w->invoice_entry()->setText("F-000123");
        w->currency_combo()->setCurrentIndex(w->currency_combo()->findData("VES"));
        for (int i = 0; i < 10; ++i) {
            w->search_entry()->setText(QString("L%1").arg(100 + i));
            QTest::keyClick(w->search_entry(), Qt::Key_Return);
            edit(w->model(), i, 2, QString::number(6 + i));
            // Two fixed decimals, as in 150 + 45.5 x 3 = 286.50.
            edit(w->model(), i, 3, QString::number(150 + 45.5 * i, 'f', 2));
        }
        settle();
        // The purchase window is pictured in the first round only; the view is pictured at both
        // sizes.
        if (size.width() == 1366) save(w, "purchase_bolivares_window");
        w->save();
        settle();
        save(&view, QString("purchases_%1x%2").arg(size.width()).arg(size.height()));
    }
    AdjustmentWindow aw(nullptr, fx.db, shop.harina);
    aw.quantity_entry()->setText("3");
    aw.reason_combo()->setCurrentText("Merma");
    aw.note_entry()->setText("Bolsas rotas por humedad");
    aw.show();
    settle();
    save(&aw, "adjustment_waste");
    // Applied only after the picture, which therefore shows the window still filled in.
    aw.apply();
    CountWindow cw(nullptr, fx.db);
    cw.scope_combo()->setCurrentText("Categoría: Licores");
    cw.load_products();
    // Gives 10, 14, 19.5, 10, 14 and so on, one of them with a fraction. The count is never
    // applied, so it changes no stock.
    for (int r = 0; r < cw.model()->rowCount(); ++r) edit(cw.model(), r, 3, QString::number(10 + r % 3 * 4 + (r == 2 ? 1.5 : 0)));
    cw.show();
    settle();
    save(&cw, "count_category");
    KardexDialog kd(nullptr, fx.db, shop.bottles[0], "Ron Añejo 0,75 L");
    kd.show();
    settle();
    save(&kd, "kardex");
    // After two purchases of 6 + i, these bottles hold 18, 24 and 32, all under a minimum of 40.
    for (size_t i : {size_t(0), size_t(3), size_t(7)}) fx.db.set_stock_minimo(shop.bottles[i], 40);
    // 25 - 21 leaves 4 of the rice, below the default minimum of 5.
    fx.db.ajustar_stock({{shop.arroz, -21}}, "Vencimiento", "Lote vencido");
    LowStockWindow* lw = open_low_stock_window(nullptr, fx.db);
    settle();
    save(lw, "low_stock");
    std::printf("screenshots in %s (%d failed)\n", qPrintable(dir), failures);
    return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // This comes before QApplication, which reads its environment while being constructed.
    vendara::test::prepare_ui_test_environment();
    QApplication app(argc, argv);
    vendara::test::prepare_ui_application();
    // atoi turns a text that is no number into 0, which measures a product with only its opening
    // movement.
    if (argc >= 3 && QString(argv[1]) == "--measure-kardex") return measure_kardex(std::atoi(argv[2]));
    if (argc >= 3 && QString(argv[1]) == "--screenshots") return take_screenshots(argv[2]);
    StockTest tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "stock_test.moc"
