// Every back-office list sorts by a click on a heading (numbers as numbers) and exports the
// rows as shown to XLSX and CSV: asked where, the folder remembered, the full path said with a
// button that opens its folder. Each list is filled through the facade, opened as the program
// opens it, sorted, exported and read back.
#include <QAction>
#include <QDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <functional>
#include <regex>

#include "back_office_fixture.h"
#include "models/mesa_table_model.h"
#include "modules/accounts_receivable/receivables_model.h"
#include "modules/audit/audit_module.h"
#include "modules/audit/audit_table_model.h"
#include "modules/bakery/saved_recipes_dialog.h"
#include "modules/clients/client_manager.h"
#include "modules/clients/client_table_model.h"
#include "modules/clients/clients_module.h"
#include "modules/inventory/inventory_module.h"
#include "modules/inventory/inventory_table_model.h"
#include "modules/inventory/kardex_dialog.h"
#include "modules/liquor_store/dispatch_history_dialog.h"
#include "modules/liquor_store/liquor_store_module.h"
#include "modules/purchases/purchases_module.h"
#include "modules/restaurant/restaurant_module.h"
#include "modules/users/user_form.h"
#include "modules/users/user_table_model.h"
#include "modules/users/users_module.h"
#include "records/liquor.h"
#include "records/purchase.h"
#include "support/export_helper.h"
#include "util/clock.h"

using namespace vendara;
using namespace vendara::ui;
using namespace vendara::test::back_office;
using vendara::test::PosBench;
using vendara::test::settle;
namespace fs = std::filesystem;

namespace {

// The column letter of the model's column among the exported ones (columns without a
// heading are left out of an export).
std::string exported_letter(const QAbstractItemModel& m, int column) {
    // Counts the headed columns to the left: column 3 with one unheaded column before it gives at
    // = 2, so 'C'. The result is a single letter, so it holds for the first 26 exported columns.
    int at = 0;
    for (int c = 0; c < column; ++c)
        if (!m.headerData(c, Qt::Horizontal).toString().trimmed().isEmpty()) ++at;
    return std::string(1, char('A' + at));
}

// What a list under test offers: its table, the trigger of its export, the column sorted and,
// where it matters, the number format that column must be written with.
struct ListUnderTest {
    QString name;
    // Borrowed, not owned: the module or dialog that holds the table must outlive the check.
    QTableView* view = nullptr;
    // Called twice by sorts_and_exports, once answered with an .xlsx path and once with a .csv
    // path, so it must be repeatable.
    std::function<void()> export_now;
    // An index into the view's model, not the position in the export; exported_letter turns it
    // into the sheet's letter.
    int numeric_column = 0;
    // Left empty, the format check is skipped and the cell just has to hold a typed number.
    std::string number_format = {};
};

// The number format of the workbook's cell style `style` (an index into cellXfs), read from
// its styles part: a custom format's code, or "builtin N".
std::string number_format_of(const fs::path& xlsx, int style) {
    // An empty result means the style could not be found, which fails the comparison with the
    // non-empty format the callers expect.
    const std::string styles = unzip_member(xlsx, "xl/styles.xml");
    const size_t xfs = styles.find("<cellXfs");
    if (xfs == std::string::npos) return "";
    // Starting at cellXfs matters because a styles part can hold other xf elements before it, and
    // the cell's index counts from this list.
    size_t at = xfs;
    // Runs style + 1 times because indices start at 0: style 2 stops at the third xf. The at + 1
    // steps past the element just found.
    for (int i = 0; i <= style; ++i) {
        at = styles.find("<xf ", at + 1);
        if (at == std::string::npos) return "";
    }
    std::smatch id;
    // Cut at the tag's closing bracket, so the id searched for next cannot come from a later xf.
    const std::string xf = styles.substr(at, styles.find('>', at) - at);
    if (!std::regex_search(xf, id, std::regex("numFmtId=\"(\\d+)\""))) return "";
    std::smatch code;
    // Custom formats are declared with their id and code, while built-in ones are known by id
    // alone. Finding no declaration therefore means a built-in format, not an error.
    if (!std::regex_search(styles, code, std::regex("<numFmt numFmtId=\"" + std::string(id[1]) + "\" formatCode=\"([^\"]*)\"")))
        return "builtin " + std::string(id[1]);
    return code[1];
}

// Looks for a button named "listExport" first, then for an action of the same name. The returned
// function keeps a raw pointer into root, so root must be alive whenever it is called. Finding
// neither aborts the run, since no export could be tested.
std::function<void()> click_export(QWidget* root) {
    if (auto* b = root->findChild<QPushButton*>("listExport")) return [b] { b->click(); };
    if (auto* a = root->findChild<QAction*>("listExport")) return [a] { a->trigger(); };
    qFatal("no export in %s", root->metaObject()->className());
}

// Sorted by the numeric column both ways, then exported to XLSX and CSV and read back.
void sorts_and_exports(PosBench& b, const ListUnderTest& l) {
    // Kept in a variable because the failure messages below take its raw pointer. A failing
    // QVERIFY2 or QCOMPARE leaves this function alone; the calling test goes on to its next list.
    const QByteArray who = l.name.toUtf8();
    QAbstractItemModel* shown = l.view->model();
    QVERIFY2(shown->rowCount() >= 3, who.constData());
    QVERIFY2(l.view->isSortingEnabled(), who.constData());
    for (Qt::SortOrder order : {Qt::DescendingOrder, Qt::AscendingOrder}) {
        // Moving the indicator takes the same path as a click on the heading, which sorts because
        // sorting was checked as enabled above.
        l.view->horizontalHeader()->setSortIndicator(l.numeric_column, order);
        settle();
        std::vector<double> values;
        for (int r = 0; r < shown->rowCount(); ++r) {
            // Reads the number out of the displayed text, as the user sees it. A cell that holds
            // no number fails here with its text in the message.
            auto v = number_in_text(shown->index(r, l.numeric_column).data().toString());
            QVERIFY2(v, qPrintable(l.name + ": " + shown->index(r, l.numeric_column).data().toString()));
            values.push_back(*v);
        }
        // Equal neighbours are accepted. Text order would fail: limits 40, 500 and 1200 sorted as
        // text ascending give 1200, 40, 500.
        for (size_t i = 1; i < values.size(); ++i)
            QVERIFY2(order == Qt::AscendingOrder ? values[i - 1] <= values[i] : values[i - 1] >= values[i], who.constData());
        QVERIFY2(values.front() != values.back(), who.constData());  // the sort had something to order
    }
    // Descending again: the first exported row is the largest, which is no longer the store's first.
    l.view->horizontalHeader()->setSortIndicator(l.numeric_column, Qt::DescendingOrder);
    settle();
    // Dereferenced without a check because the loop above has already read a number from each cell
    // of this column.
    const double first = *number_in_text(shown->index(0, l.numeric_column).data().toString());

    // One folder per list, so the remembered folder checked below cannot be left over from the
    // list exported before.
    const fs::path dir = b.env.root() / "exportes" / l.name.toStdString();
    fs::create_directories(dir);
    const fs::path xlsx = dir / "lista.xlsx";
    QString opened;
    set_folder_opener([&opened](const QString& d) { opened = d; });
    // Answers are queued before the export starts, because its dialogs take them while export_now
    // runs: first the path, then true for the button that opens the folder.
    b.boxes().file_answers.push_back(QString::fromStdString(xlsx.string()));
    b.boxes().action_answers.push_back(true);
    // The boxes pile up over the whole test, so the count before the export is needed to show that
    // exactly one was added.
    const int said = b.box_texts("Exportación completada").size();
    l.export_now();
    settle();
    QVERIFY2(fs::exists(xlsx), who.constData());
    QCOMPARE(b.box_texts("Exportación completada").size(), said + 1);
    QCOMPARE(b.box_texts("Exportación completada").last(), "Archivo guardado en:\n" + QString::fromStdString(xlsx.string()));
    QCOMPARE(opened, QString::fromStdString(dir.string()));
    QCOMPARE(last_export_folder(), QString::fromStdString(dir.string()));
    const std::string sheet = unzip_member(xlsx, "xl/worksheets/sheet1.xml");
    const std::string letter = exported_letter(*shown, l.numeric_column);
    // Row 1 holds the headings (frozen); row 2 is the first row shown, its number typed.
    const std::regex cell("<c r=\"" + letter + "2\" s=\"(\\d+)\"><v>([-0-9.E]+)</v></c>");
    std::smatch m;
    QVERIFY2(std::regex_search(sheet, m, cell), (l.name.toStdString() + " " + letter + "2 " + sheet).c_str());
    // The expected number comes from the displayed text, so the stored value must not carry more
    // decimals than the list shows: 2.345 shown as 2.35 would fail.
    QCOMPARE(std::stod(m[2]), first);
    if (!l.number_format.empty()) QCOMPARE(number_format_of(xlsx, std::stoi(m[1])), l.number_format);
    QVERIFY2(sheet.find("<pane ySplit=\"1\"") != std::string::npos, who.constData());

    // The same rows as CSV: a heading line and one line per row shown.
    const fs::path csv = dir / "lista.csv";
    b.boxes().file_answers.push_back(QString::fromStdString(csv.string()));
    // False leaves the folder button unpressed this time.
    b.boxes().action_answers.push_back(false);
    l.export_now();
    settle();
    const std::string text = read_bytes(csv);
    QVERIFY2(!text.empty(), who.constData());
    int lines = 0;
    // Counts line ends, so the last row must end with one too, and a cell with a line break inside
    // would upset the count. Four rows give 5.
    for (char ch : text) lines += ch == '\n';
    QCOMPARE(lines, shown->rowCount() + 1);
}

}  // namespace

// Each test builds its own PosBench, so neither depends on the data or order of the other.
class ListExportsTest : public QObject {
    Q_OBJECT
private slots:
    void every_list_sorts_and_exports_as_shown();
    void a_sorted_row_still_opens_its_own_record();
};

// Fills one database first, then opens each list in its own block, so a module is destroyed before
// the next is created. The blocks are not fully independent: the payments list needs the abonos
// recorded midway, and the recipes use the rice product created at the start.
void ListExportsTest::every_list_sorts_and_exports_as_shown() {
    PosBench b;
    DatabaseManager& db = b.db();
    const int64_t cat = b.add_category("Víveres");
    // The stocks 5, 120, 30 and 9 have different lengths so that text order would differ from
    // numeric order: 120 would come before 9.
    const int64_t arroz = b.add_product("A1", "Arroz", 2.0, 5, "Unidad", cat);
    b.add_product("B1", "Harina", 1.5, 120, "Unidad", cat);
    b.add_product("C1", "Aceite", 4.0, 30, "Unidad", std::nullopt);
    b.add_product("D1", "Sal", 0.5, 9, "Unidad", std::nullopt);
    // The first pair is spelled out to fix the element type; the other braces are then converted
    // to it.
    for (auto [u, n] : {std::pair{"luisa", "Luisa"}, {"pedro", "Pedro"}, {"zoe", "Zoe"}})
        QVERIFY(db.add_user(u, "clave123", n, "Gómez", std::string(u) + "@tienda.com", "vendedor").ok);
    const int64_t ana = b.add_client("Ana Pérez", "V-1", 500.0);
    b.add_client("Beto Ruiz", "V-2", 40.0);
    b.add_client("Carla Díaz", "V-3", 1200.0);
    QVERIFY(db.adjust_stock(arroz, -2, "Merma").ok);
    QVERIFY(db.adjust_stock(arroz, 10, "Conteo").ok);
    // Table numbers are passed as text. Sorted as text they would read 12, 3, 7, but the list must
    // show 3, 7, 12.
    for (auto [num, where] : {std::pair{"12", "Terraza"}, {"3", "Salón"}, {"7", "Barra"}}) {
        QVERIFY(db.add_mesa(num, where).ok);
    }
    for (double cost : {3.0, 11.5, 0.75}) {
        PurchaseData p;
        // The cost in hundredths makes each invoice number distinct: 3.0, 11.5 and 0.75 give
        // F-300, F-1150 and F-75.
        p.factura = "F-" + std::to_string(int(cost * 100));
        p.fecha_factura = vendara::today_ymd();
        p.lineas = {{arroz, "Arroz", 2, cost}};
        QVERIFY(db.registrar_compra(p).ok);
    }
    QVERIFY(db.add_liquor_deposit(ana, arroz, 12).ok);
    QVERIFY(db.add_liquor_deposit(ana, arroz, 3).ok);
    QVERIFY(db.add_liquor_deposit(ana, arroz, 30).ok);
    // The deposits of 12 and 30 give out 2 and the one of 3 gives out 1. The extra 4 below adds a
    // fourth dispatch and a wider spread to sort.
    for (const LiquorDeposit& d : db.get_liquor_deposits()) {
        QVERIFY(db.dispatch_liquor(d.id, d.comprado > 10 ? 2 : 1).ok);
    }
    QVERIFY(db.dispatch_liquor(db.get_liquor_deposits().front().id, 4).ok);
    // The session id is kept because the payments recorded further down are booked to it, after
    // the point of sale has been closed.
    const int64_t session = b.open_cash(0);
    // Three separate credit sales to Ana give three accounts, the minimum sorts_and_exports
    // accepts.
    for (const char* code : {"C1", "D1", "A1"}) terminal_credit_sale(b, ana, {code, code});
    b.close_pos();

    {
        InventoryModule inv(nullptr, db);
        sorts_and_exports(b, {"inventario", inv.table(), click_export(&inv), InventoryTableModel::Stock, "#,##0.000"});
    }
    {
        UsersModule users(nullptr, db, b.shell->auth(), std::nullopt, {});
        sorts_and_exports(b, {"usuarios", users.table(), click_export(&users), UserTableModel::Id});
    }
    {
        ClientsModule clients(nullptr, db);
        sorts_and_exports(b, {"clientes", clients.manager()->table(), click_export(clients.manager()), ClientTableModel::Limite,
                                 "#,##0.00"});
    }
    {
        AccountsReceivableModule cxc(nullptr, db, b.shell->auth());
        // The list shows the accounts of the chosen client, so the choice has to come before the
        // export.
        cxc.select_client(ana);
        sorts_and_exports(b, {"cuentas", cxc.receivables_table(), click_export(&cxc), ReceivablesModel::Monto});
        auto accounts = db.get_open_receivables(ana);
        for (size_t i = 0; i < accounts.size(); ++i) {
            // Payments of 0.25, 0.50 and 0.75 differ, so the payments list has something to order.
            // They are recorded after the accounts list has been checked, so they do not touch its
            // amounts.
            Result paid = db.registrar_abono(accounts[i]["cuenta_id"].as_int(), 0.25 * double(i + 1), b.uid(), "Efectivo Divisa", session);
            QVERIFY2(paid.ok, paid.message.c_str());
        }
        // Chosen again after the payments, before the history is opened from the module.
        cxc.select_client(ana);
        QDialog* pays = cxc.on_historial_pagos();
        QVERIFY(pays);
        sorts_and_exports(b, {"pagos", pays->findChild<QTableView*>(), click_export(pays), 2});
    }
    {
        RestaurantModule rm(nullptr, db, &b.shell->auth(), nullptr);
        sorts_and_exports(b, {"mesas", rm.mesas_table(), click_export(&rm), MesaTableModel::NumeroColumn});
    }
    {
        PurchasesModule purchases(nullptr, db);
        // Column 7 is given by position, so inserting a column before it in the purchases list
        // means changing this number.
        sorts_and_exports(b, {"compras", purchases.table(), click_export(&purchases), 7});
    }
    {
        KardexDialog kardex(nullptr, db, arroz, "Arroz");
        auto csv = kardex.findChildren<QPushButton*>();
        QPushButton* xlsx_btn = nullptr;
        // The button is found by its visible caption; changing that text in the dialog breaks this
        // search.
        for (auto* p : csv)
            if (p->text() == "Exportar Excel") xlsx_btn = p;
        QVERIFY(xlsx_btn);
        // The kardex has a button per format; the test answers with the matching names.
        QTableView* t = kardex.table();
        t->horizontalHeader()->setSortIndicator(2, Qt::DescendingOrder);
        settle();
        const fs::path out = b.env.root() / "exportes" / "kardex.xlsx";
        fs::create_directories(out.parent_path());
        b.boxes().file_answers.push_back(QString::fromStdString(out.string()));
        xlsx_btn->click();
        settle();
        QCOMPARE(b.box_texts("Exportación completada").last(), "Archivo guardado en:\n" + QString::fromStdString(out.string()));
        QCOMPARE(last_export_folder(), QString::fromStdString(out.parent_path().string()));
        // Compares just the first and last rows, which shows the direction of the sort but not the
        // order in between.
        QVERIFY(*number_in_text(t->model()->index(0, 2).data().toString()) >=
                *number_in_text(t->model()->index(t->model()->rowCount() - 1, 2).data().toString()));
        // Quantities and the stock they leave with three decimals, the cost as money, dates typed.
        const std::string sheet = unzip_member(out, "xl/worksheets/sheet1.xml");
        for (auto [column, format] : {std::pair{"C", "#,##0.000"}, {"D", "#,##0.000"}, {"E", "#,##0.00"}}) {
            std::smatch m;
            // Row 4 is read as a data row; the three columns must hold styled numbers there, and
            // the style is then resolved to its format.
            const std::regex styled(std::string("<c r=\"") + column + "4\" s=\"(\\d+)\"><v>");
            QVERIFY2(std::regex_search(sheet, m, styled), sheet.c_str());
            QCOMPARE(number_format_of(out, std::stoi(m[1])), std::string(format));
        }
        std::smatch date;
        // A workbook stores a date as a plain number, and its format is what makes it a date.
        // Hence both are checked; a time may follow the day in the format.
        const std::regex dated("<c r=\"A4\" s=\"(\\d+)\"><v>[0-9.]+</v>");
        QVERIFY2(std::regex_search(sheet, date, dated), sheet.c_str());
        QVERIFY(number_format_of(out, std::stoi(date[1])).find("dd/mm/yyyy") != std::string::npos);
    }
    {
        LiquorStoreModule liquor(nullptr, db);
        sorts_and_exports(b, {"depositos", liquor.table(), click_export(&liquor), 3, "#,##0.000"});
        DispatchHistoryDialog history(nullptr, db, std::nullopt, "Todos");
        sorts_and_exports(b, {"despachos", history.view(), click_export(&history), 3, "#,##0.000"});
    }
    {
        // The saved recipes are cards, not a table: their export lists the recipes shown.
        const int64_t pan = b.add_product("P9", "Pan campesino", 3.25, 0, "Unidad", cat);
        const int64_t torta = b.add_product("T9", "Torta", 18.0, 0, "Unidad", cat);
        QVERIFY(db.save_receta(pan, "Pan campesino", {{arroz, 0.5}}).ok);
        QVERIFY(db.save_receta(torta, "Torta", {{arroz, 1.0}}).ok);
        SavedRecipesDialog recipes(nullptr, db, {});
        const fs::path out = b.env.root() / "exportes" / "recetas.xlsx";
        b.boxes().file_answers.push_back(QString::fromStdString(out.string()));
        // The second pair of parentheses presses the export at once, while the dialog is open.
        click_export(&recipes)();
        settle();
        QCOMPARE(b.box_texts("Exportación completada").last(), "Archivo guardado en:\n" + QString::fromStdString(out.string()));
        const std::string sheet = unzip_member(out, "xl/worksheets/sheet1.xml");
        // Expects the bread's price in row 2 and the cake's in row 3, with 18.0 written without
        // decimals.
        QVERIFY2(std::regex_search(sheet, std::regex(R"re(<c r="B2" s="\d+"><v>3.25</v></c>)re")), sheet.c_str());
        QVERIFY2(std::regex_search(sheet, std::regex(R"re(<c r="B3" s="\d+"><v>18</v></c>)re")), sheet.c_str());
        // Texts are kept in the shared strings part and the sheet refers to them by index, so the
        // name has to be looked for there.
        QVERIFY(unzip_member(out, "xl/sharedStrings.xml").find("Pan campesino") != std::string::npos);
    }
    {
        AuditModule audit(nullptr, db);
        // No audit rows are inserted for this; the work done above must already have left at least
        // three.
        QVERIFY(audit.model()->rowCount() >= 3);
        QVERIFY(audit.table()->isSortingEnabled());
        // The user column is text, so the numeric checks of sorts_and_exports do not fit and this
        // list is read back separately.
        audit.table()->horizontalHeader()->setSortIndicator(AuditTableModel::Usuario, Qt::AscendingOrder);
        settle();
        const fs::path out = b.env.root() / "exportes" / "auditoria.csv";
        b.boxes().file_answers.push_back(QString::fromStdString(out.string()));
        audit.csv_button()->click();
        settle();
        QCOMPARE(b.box_texts("Exportación completada").last(), "Archivo guardado en:\n" + QString::fromStdString(out.string()));
        // The file lists the rows in the order shown: its second line is the first row's user.
        const std::string text = read_bytes(out);
        const size_t second = text.find('\n') + 1;
        const QString first_user = audit.table()->model()->index(0, AuditTableModel::Usuario).data().toString();
        // If the name is missing, find returns npos, which is never below the end of the line, so
        // the check fails.
        QVERIFY2(text.find(first_user.toStdString(), second) < text.find('\n', second), text.c_str());
    }
}

// Guards the mapping between shown and source rows: after a sort the two differ, and using a shown
// row number directly on the source model would open another record.
void ListExportsTest::a_sorted_row_still_opens_its_own_record() {
    PosBench b;
    for (auto [u, n] : {std::pair{"mario", "Mario"}, {"berta", "Berta"}, {"tomas", "Tomás"}})
        QVERIFY(b.db().add_user(u, "clave123", n, "Luna", std::string(u) + "@tienda.com", "vendedor").ok);
    UsersModule users(nullptr, b.db(), b.shell->auth(), std::nullopt, {});
    users.table()->horizontalHeader()->setSortIndicator(UserTableModel::Nombre, Qt::AscendingOrder);
    settle();
    // Each shown row, selected, opens the form of the user it shows.
    for (int r = 0; r < users.table()->model()->rowCount(); ++r) {
        const QString name = users.table()->model()->index(r, UserTableModel::Nombre).data().toString();
        // Cleared first so that the form cannot belong to a row left selected by the previous
        // round.
        users.table()->clearSelection();
        users.table()->selectRow(r);
        UserForm* f = users.open_user_window(true);
        QVERIFY(f);
        QCOMPARE(f->findChildren<QLineEdit*>().size() > 0, true);
        bool found = false;
        // Accepts the name in whichever field holds it, so the check does not depend on the form's
        // layout.
        for (auto* e : f->findChildren<QLineEdit*>()) found = found || e->text() == name;
        QVERIFY2(found, qPrintable(name));
        f->close();
        settle();
    }
    // And a client picked after a sort by the limit is the one shown.
    b.add_client("Zulay", "V-9", 10);
    b.add_client("Abel", "V-8", 900);
    ClientsModule clients(nullptr, b.db());
    QTableView* t = clients.manager()->table();
    t->horizontalHeader()->setSortIndicator(ClientTableModel::Limite, Qt::DescendingOrder);
    settle();
    t->selectRow(0);
    QCOMPARE(QString::fromStdString(clients.manager()->selected_client()->cliente_nombre),
             t->model()->index(0, ClientTableModel::Nombre).data().toString());
    // The opposite direction: the client in the model's first row is chosen by id, and the
    // selected shown row must map back to source row 0.
    QVERIFY(clients.manager()->select_client(clients.manager()->model()->rows().front().cliente_id));
    QCOMPARE(source_row(t, t->selectionModel()->selectedRows().front().row()), 0);
}

// The moc include below is needed because the Q_OBJECT class is defined in this .cpp rather than
// in a header.
VENDARA_UI_TEST_MAIN(ListExportsTest)
#include "list_exports_test.moc"
