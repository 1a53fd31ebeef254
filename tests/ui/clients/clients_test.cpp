/*
 * Drives the client screens as a user would and checks the outcome in the widgets, the dialogs and
 * the database. Each case builds a Fixture that starts a context, logs in, and empties the client
 * table, then seeds its own clients and credit sales through the database manager. ClientManager
 * is the shared centre: ClientsModule uses it for management, and CreditSaleModal uses it to pick
 * a client and hand its row to a callback. Message boxes are scripted, so a case sets the answers
 * beforehand and reads the last box afterwards. The closing cases cover the credit check and the
 * text helpers.
 */
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "modules/clients/client_form.h"
#include "util/clock.h"
#include "modules/clients/client_manager.h"
#include "modules/clients/client_table_model.h"
#include "modules/clients/clients_module.h"
#include "modules/clients/credit_sale_modal.h"
#include "theme/theme.h"
#include "ui/support/shell_env.h"
#include "ui/support/ui_engine.h"

using namespace vendara::ui;
using vendara::ClientListRow;
using vendara::DatabaseManager;
using vendara::test::ShellEnv;
using vendara::test::settle;

namespace {

// A started core with the administrator logged in, and the boxes scripted.
struct Fixture {
    // The order of these members matters, because each is initialized from the one before: env
    // takes the engine's settings, ctx comes from env, and db refers into ctx. They are destroyed
    // in reverse, so the engine outlives what uses it.
    vendara::test::BenchEngine engine;
    ShellEnv env{engine.settings};
    std::shared_ptr<vendara::AppContext> ctx = env.start_context();
    DatabaseManager& db = *ctx->db;
    // The login has to succeed before credit_sale() is used, as that reads the current user's id
    // for the sale.
    Fixture() {
        Theme::update_palette();
        ctx->auth->authenticate("admin", "admin");
        // The cases start from a shop without clients: the walk-in client that comes with a
        // new database is taken out (a walk-in sale would make it again).
        for (const auto& r : db.get_raw_data("SELECT cliente_id FROM cliente")) db.delete_client(r[0].as_int());
    }

    // Writes through the database manager and so bypasses the form's own checks. The id is then
    // looked up by document, which means each document must be different within a case. The fixed
    // phone number is what the list test expects to see.
    int64_t add_client(const std::string& nombre, const std::string& doc, double limite = 0,
                       const std::string& estado = "Activo", int64_t dias = 30) {
        auto r = db.add_client(nombre, doc, "0414-0000000", limite, dias, estado);
        if (!r.ok) qFatal("add_client: %s", r.message.c_str());
        return client_id(doc);
    }
    // Returns 0 when no client has the document, so a caller can test for `id > 0`.
    int64_t client_id(const std::string& doc) {
        auto rows = db.get_raw_data("SELECT cliente_id FROM cliente WHERE cliente_numero_documento = %s", {doc});
        return rows.empty() ? 0 : rows.front()["cliente_id"].as_int();
    }
    // An empty row stands for a client that does not exist; the deletion case relies on its size
    // being 0.
    vendara::Row client_row(int64_t id) {
        auto rows = db.get_raw_data("SELECT * FROM cliente WHERE cliente_id = %s", {id});
        return rows.empty() ? vendara::Row() : rows.front();
    }
    // Starts at 0, since the constructor has emptied the table.
    int64_t count_clients() { return db.get_raw_data("SELECT cliente_id FROM cliente").size(); }
    // A credit sale of `total` for the client, through the sale service, leaving its receivable open.
    void credit_sale(int64_t cliente_id, double total) {
        // The counter is static, so it goes on counting across fixtures and gives each sale a
        // product code of its own: P-1, P-2 and so on. Two sales in one case would otherwise
        // collide on the code.
        static int n = 0;
        std::string code = "P-" + std::to_string(++n);
        // One unit is sold at a price equal to `total`, so the sale's line and its total agree
        // without further arithmetic. The cost is set to half and the stock of 10 covers the unit.
        if (!db.add_product(code, "Producto " + code, total / 2, total, 10, "Unidad").ok) qFatal("add_product");
        auto rows = db.get_raw_data("SELECT producto_id FROM producto WHERE producto_codigo = %s", {code});
        vendara::SaleData sale;
        sale.usuario_id = ctx->auth->current_user->id;
        sale.items.push_back({rows.front()["producto_id"].as_int(), "Producto " + code, total, 1, 10, "Unidad"});
        sale.total = total;
        sale.cliente_id = cliente_id;
        // A credit sale needs the client and a due date along with the payment type; here it falls
        // due 30 days from today, whatever credit days the client has.
        sale.tipo_pago = "Crédito";
        sale.fecha_vencimiento = vendara::add_days_ymd(vendara::today_ymd(), 30);
        auto r = db.process_sale(sale);
        if (!r.ok) qFatal("process_sale: %s", r.message.c_str());
    }
    // The dialogs record each box shown, with its kind, title and text, and take yes/no answers
    // from a list the case fills in.
    vendara::test::ScriptedDialogs& boxes() { return *env.dialogs; }
};

// Gives a row's cells as displayed, in column order, so that a whole row can be compared with one
// list.
QStringList row_texts(const ClientTableModel* m, int row) {
    QStringList out;
    for (int c = 0; c < m->columnCount(); ++c) out << m->data(m->index(row, c)).toString();
    return out;
}

// Finds a row by client id, so that the expectations do not depend on how the list is sorted.
// Returns -1 if the client is not listed.
int row_of(const ClientTableModel* m, int64_t id) {
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->row_at(r)->cliente_id == id) return r;
    return -1;
}

// Types the values exactly as given, with surrounding blanks, so trimming is left to the form. The
// credit days have no argument here, and the cases check separately what becomes of them.
void fill_form(ClientForm* f, const QString& name, const QString& letter, const QString& number, const QString& phone,
               const QString& limit, const QString& status) {
    f->name_entry()->setText(name);
    f->doc_type_combo()->setCurrentText(letter);
    f->doc_number_entry()->setText(number);
    f->phone_entry()->setText(phone);
    f->limit_entry()->setText(limit);
    f->status_combo()->setCurrentText(status);
}

}  // namespace

// A slot whose name ends in _data supplies the rows for the slot of the same name without the
// suffix. QTest runs that case once per row, and each run starts from a fresh Fixture.
class ClientsTest : public QObject {
    Q_OBJECT
private slots:
    void list_shows_each_clients_open_balance_and_credit_days() {
        Fixture fx;
        int64_t ana = fx.add_client("Ana Pérez", "V-12345678", 100, "Activo", 45);
        int64_t luis = fx.add_client("Luis Gómez", "J-87654321-0", 50);
        // Two open sales, so that the balance must be a sum: 12.50 + 20.00 = 32.50, against a
        // limit of 100.
        fx.credit_sale(ana, 12.5);
        fx.credit_sale(ana, 20);
        ClientsModule view(nullptr, fx.db);
        auto* m = view.manager()->model();
        QCOMPARE(m->headings(), (QStringList{"ID", "Nombre del Cliente", "Documento", "Teléfono", "Límite", "Saldo",
                                             "Días", "Estado"}));
        QCOMPARE(row_texts(m, row_of(m, ana)), (QStringList{QString::number(ana), "Ana Pérez", "V-12345678",
                                                             "0414-0000000", "$ 100.00", "$ 32.50", "45", "Activo"}));
        // mid(4, 3) takes the limit, balance and days columns. Luis has no sales, so his balance
        // must read as zero and not as blank, and his days are the 30 that add_client() defaults
        // to.
        QCOMPARE(row_texts(m, row_of(m, luis)).mid(4, 3), (QStringList{"$ 50.00", "$ 0.00", "30"}));
        // Amounts line up on the right and ids are centred, asked from the model itself through
        // the alignment role.
        QCOMPARE(m->data(m->index(0, ClientTableModel::Limite), Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignRight | Qt::AlignVCenter));
        QCOMPARE(m->data(m->index(0, ClientTableModel::Id), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        // Management mode: delete, no confirmation button.
        QVERIFY(view.manager()->delete_button());
        QVERIFY(!view.manager()->confirm_button());
    }

    // The same text is matched against name and document, anywhere in them and without regard to
    // letter case. "8765" is found inside J-87654321-0, and "V-" picks the two clients whose
    // document starts that way.
    void search_filters_by_name_or_document_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("part of a name") << "pér" << QStringList{"Ana Pérez"};
        QTest::newRow("other letter case") << "luis" << QStringList{"Luis Gómez"};
        QTest::newRow("document digits") << "8765" << QStringList{"Luis Gómez"};
        QTest::newRow("document letter") << "V-" << QStringList{"Ana Pérez", "Carla Ruiz"};
        QTest::newRow("nothing matches") << "zzz" << QStringList{};
        // The expected names are in the order the clients were added, and the comparison is
        // sensitive to that order.
        QTest::newRow("empty lists all") << "" << QStringList{"Ana Pérez", "Luis Gómez", "Carla Ruiz"};
    }
    void search_filters_by_name_or_document() {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        Fixture fx;
        fx.add_client("Ana Pérez", "V-12345678");
        fx.add_client("Luis Gómez", "J-87654321-0");
        fx.add_client("Carla Ruiz", "V-5555");
        ClientsModule view(nullptr, fx.db);
        ClientManager* mgr = view.manager();
        QCOMPARE(mgr->search_entry()->placeholderText(), QString("Buscar cliente por nombre o documento..."));
        QTest::keyClicks(mgr->search_entry(), "zz");  // the list follows every key
        QCOMPARE(mgr->model()->rowCount(), 0);
        // The "zz" typed above has to go first, or it would hide the effect of the row's own text.
        // The results are read straight after setText() without settle(), so the filter must act
        // at once.
        mgr->search_entry()->clear();
        mgr->search_entry()->setText(text);
        QStringList got;
        for (const auto& r : mgr->model()->rows()) got << QString::fromStdString(r.cliente_nombre);
        QCOMPARE(got, names);
    }

    // Covers creation from the opened form to the stored row, including the starting values and
    // the selection left in the list.
    void form_creates_a_client_and_selects_it() {
        Fixture fx;
        ClientsModule view(nullptr, fx.db);
        ClientManager* mgr = view.manager();
        // With false the form opens for a new client and needs no selected row.
        ClientForm* form = mgr->open_client_form(false);
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QString("Ficha de Cliente"));
        // A new client starts as "V", "0", limit "0", "Activo"; the letters are the document types in order.
        QStringList letters;
        for (int i = 0; i < form->doc_type_combo()->count(); ++i) letters << form->doc_type_combo()->itemText(i);
        QCOMPARE(letters, (QStringList{"V", "E", "P", "J", "G", "C"}));
        QCOMPARE(form->doc_type_combo()->currentText(), QString("V"));
        QCOMPARE(form->doc_number_entry()->text(), QString("0"));
        QCOMPARE(form->limit_entry()->text(), QString("0"));
        QCOMPARE(form->status_combo()->currentText(), QString("Activo"));

        // Name, number and phone carry blanks on purpose, and the stored values below must come
        // without them. The limit uses a decimal point.
        fill_form(form, "  Inversiones Sol C.A. ", "J", " 12345678-4 ", " 0241-5551234 ", "250.5", "Bloqueado");
        // Closing may delete the form, so a QPointer is used: it turns null instead of dangling,
        // and either a deleted or a hidden form counts as closed.
        QPointer<ClientForm> alive(form);
        QTest::mouseClick(form->save_button(), Qt::LeftButton);
        settle();
        QVERIFY(fx.boxes().last());
        QCOMPARE(fx.boxes().last()->title, QString("Éxito"));
        QCOMPARE(fx.boxes().last()->text, QString("Operación completada"));
        QVERIFY(!alive || !alive->isVisible());

        // The document is stored as letter, hyphen and number, here "J" and "12345678-4" joined.
        int64_t id = fx.client_id("J-12345678-4");
        QVERIFY(id > 0);
        auto row = fx.client_row(id);
        QCOMPARE(row["cliente_nombre"].as_text(), std::string("Inversiones Sol C.A."));
        QCOMPARE(row["cliente_telefono"].as_text(), std::string("0241-5551234"));
        QCOMPARE(row["cliente_limite_credito"].as_double(), 250.5);
        QCOMPARE(row["cliente_estado"].as_text(), std::string("Bloqueado"));
        // Nothing was entered for the credit days, so a new client gets 30.
        QCOMPARE(row["cliente_dias_credito"].as_int(), int64_t(30));
        // The list was reloaded and the new client is the selected one.
        auto sel = mgr->selected_client();
        QVERIFY(sel);
        QCOMPARE(sel->cliente_id, id);
    }

    // Each row is refused with its own message, which also shows the order of the checks: the
    // first row has both a bad limit and an empty name, and the limit is what gets reported.
    void form_refusals_keep_the_form_open_and_store_nothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("message");
        const QString bad_limit = "El límite debe ser un número válido";
        const QString required = "Nombre y documento son obligatorios";
        QTest::newRow("limit is checked before the name") << "" << "123" << "abc" << bad_limit;
        QTest::newRow("negative limit") << "Ana" << "123" << "-5" << bad_limit;
        // A plain conversion to double would take "1e3" as 1000, so the form has to be stricter
        // than that.
        QTest::newRow("limit with an exponent") << "Ana" << "123" << "1e3" << bad_limit;
        // Here a point and a comma appear together, but the digits between them are two where a
        // thousands group has three.
        QTest::newRow("limit with misplaced groups") << "Ana" << "123" << "1.23,4" << bad_limit;
        QTest::newRow("empty limit") << "Ana" << "123" << "" << bad_limit;
        // Blanks alone count as empty, for the name and for the number in the next row.
        QTest::newRow("empty name") << "   " << "123" << "0" << required;
        QTest::newRow("empty number") << "Ana" << "  " << "0" << required;
        QTest::newRow("letters in the number") << "Ana" << "12A45" << "0"
                                               << "Después de la letra solo van números: por ejemplo V-12345678 o "
                                                  "J-30123456-1.";
        // The letter is V in this case. Weighted as the RIF prescribes, V-12345678 adds up to 142,
        // which leaves 10 over 11, so its digit is 11 − 10 = 1 and not 2.
        QTest::newRow("rif with a wrong check digit") << "Ana" << "12345678-2" << "0"
                                                      << "El dígito verificador del RIF no corresponde: revise el número.";
    }
    void form_refusals_keep_the_form_open_and_store_nothing() {
        QFETCH(QString, name);
        QFETCH(QString, number);
        QFETCH(QString, limit);
        QFETCH(QString, message);
        Fixture fx;
        // The count is taken before the attempt and compared after it, to prove that a refusal
        // leaves no half-saved client.
        int64_t before = fx.count_clients();
        ClientsModule view(nullptr, fx.db);
        ClientForm* form = view.manager()->open_client_form(false);
        fill_form(form, name, "V", number, "", limit, "Activo");
        // save() is called directly to see its return value; false means that nothing was stored.
        QVERIFY(!form->save());
        QCOMPARE(fx.boxes().last()->kind, QString("error"));
        QCOMPARE(fx.boxes().last()->title, QString("Error"));
        QCOMPARE(fx.boxes().last()->text, message);
        QVERIFY(form->isVisible());
        // The typed text must still be there as it was, blanks included, so the user can correct
        // it without starting again.
        QCOMPARE(form->name_entry()->text(), name);
        QCOMPARE(fx.count_clients(), before);
    }

    // The form's own checks pass here, since the fields are filled in and well formed. The refusal
    // comes from the table's unique document, and the form must show it and stay open just as it
    // does for its own errors.
    void a_document_in_use_is_refused_by_the_store() {
        Fixture fx;
        fx.add_client("Ana Pérez", "V-12345678");
        int64_t before = fx.count_clients();
        ClientsModule view(nullptr, fx.db);
        ClientForm* form = view.manager()->open_client_form(false);
        // Letter and number together make V-12345678, the document Ana already has. The different
        // name does not matter.
        fill_form(form, "Otra Ana", "V", "12345678", "", "0", "Activo");
        QVERIFY(!form->save());
        QCOMPARE(fx.boxes().last()->title, QString("Error"));
        // The engine's own words: SQLite names the UNIQUE constraint, MariaDB the duplicate entry.
        const QString why = fx.boxes().last()->text;
        QVERIFY2(why.contains("UNIQUE", Qt::CaseInsensitive) || why.contains("Duplicate entry"), qPrintable(why));
        QVERIFY(form->isVisible());
        QCOMPARE(fx.count_clients(), before);
    }

    void editing_splits_the_document_and_keeps_the_credit_days_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("saved");
        // The number may contain a hyphen of its own, so the split is made at the first one and
        // "12345678-9" stays whole. The creation case uses digit 4 for this same letter and
        // number; on editing, the stored 9 is kept.
        QTest::newRow("rif keeps its check digit") << "J-12345678-9" << "J" << "12345678-9" << "J-12345678-9";
        QTest::newRow("cedula") << "E-8123456" << "E" << "8123456" << "E-8123456";
        // A document stored without a letter is shown as V, and saving writes it back with the
        // letter added.
        QTest::newRow("no hyphen reads as V") << "12345678" << "V" << "12345678" << "V-12345678";
    }
    // Edits just the name and the status, then checks that the other columns come through the save
    // unchanged, or in the case of the document, in its normal form.
    void editing_splits_the_document_and_keeps_the_credit_days() {
        QFETCH(QString, stored);
        QFETCH(QString, letter);
        QFETCH(QString, number);
        QFETCH(QString, saved);
        Fixture fx;
        // 45 days and a limit of 75.25 differ from the defaults of 30 and 0, so a save that reset
        // them would be noticed.
        int64_t id = fx.add_client("Ana Pérez", stored.toStdString(), 75.25, "Activo", 45);
        ClientsModule view(nullptr, fx.db);
        ClientManager* mgr = view.manager();
        QVERIFY(mgr->select_client(id));
        ClientForm* form = mgr->open_client_form(true);
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QString("Editar Cliente"));
        QCOMPARE(form->name_entry()->text(), QString("Ana Pérez"));
        QCOMPARE(form->doc_type_combo()->currentText(), letter);
        QCOMPARE(form->doc_number_entry()->text(), number);
        QCOMPARE(form->limit_entry()->text(), QString("75.25"));
        QCOMPARE(form->status_combo()->currentText(), QString("Activo"));
        form->name_entry()->setText("Ana María Pérez");
        form->status_combo()->setCurrentText("Bloqueado");
        QVERIFY(form->save());
        auto row = fx.client_row(id);
        QCOMPARE(QString::fromStdString(row["cliente_numero_documento"].as_text()), saved);
        QCOMPARE(row["cliente_nombre"].as_text(), std::string("Ana María Pérez"));
        QCOMPARE(row["cliente_estado"].as_text(), std::string("Bloqueado"));
        // fill_form() and the steps above never touch the credit days; the stored value must
        // survive the update.
        QCOMPARE(row["cliente_dias_credito"].as_int(), int64_t(45));
        QCOMPARE(row["cliente_limite_credito"].as_double(), 75.25);
        // Still one client, so the save updated the row and did not add a second.
        QCOMPARE(fx.count_clients(), int64_t(1));
        // Read from the list and not the database: after saving, the manager has reloaded its rows
        // and still has this client selected.
        QCOMPARE(ClientTableModel::cell_text(*mgr->selected_client(), ClientTableModel::Nombre),
                 QString("Ana María Pérez"));
    }

    void editing_needs_a_selected_row_and_a_double_click_opens_it() {
        Fixture fx;
        int64_t id = fx.add_client("Ana Pérez", "V-1");
        ClientsModule view(nullptr, fx.db);
        ClientManager* mgr = view.manager();
        // Nothing is selected yet, so asking to edit gives a null form.
        QVERIFY(!mgr->open_client_form(true));
        // The view has to be shown and laid out first, because visualRect() needs real column
        // widths and row heights to find the cell.
        view.resize(900, 600);
        view.show();
        settle();
        QVERIFY(mgr->select_client(id));
        QTableView* t = mgr->table();
        QRect cell = t->visualRect(t->model()->index(0, 1));
        // visualRect() answers in viewport coordinates, so the mouse events go to the viewport and
        // not to the table.
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, cell.center());
        settle();
        auto forms = view.findChildren<ClientForm*>();
        // The single click must not open a form as well; exactly one is expected after both
        // gestures.
        QCOMPARE(forms.size(), 1);
        QVERIFY(forms.front()->is_edit());
        QCOMPARE(forms.front()->name_entry()->text(), QString("Ana Pérez"));
        // A client deleted meanwhile opens nothing.
        forms.front()->close();
        settle();
        // The client is removed through the database and not through the manager, after the row
        // was selected. The manager must therefore notice at opening time that the client no
        // longer exists.
        QVERIFY(fx.db.delete_client(id).ok);
        QVERIFY(!mgr->open_client_form(true));
    }

    // Takes deletion through its three outcomes in turn: no selection, the question answered no,
    // and the question answered yes.
    void deleting_asks_first_and_reports() {
        Fixture fx;
        int64_t ana = fx.add_client("Ana Pérez", "V-1");
        int64_t luis = fx.add_client("Luis Gómez", "V-2");
        ClientsModule view(nullptr, fx.db);
        ClientManager* mgr = view.manager();

        // Without a selection the warning comes at once and no question is asked.
        mgr->delete_client();
        QCOMPARE(fx.boxes().last()->kind, QString("warning"));
        QCOMPARE(fx.boxes().last()->title, QString("Atención"));
        QCOMPARE(fx.boxes().last()->text, QString("Seleccione un cliente para eliminar."));

        QVERIFY(mgr->select_client(ana));
        // The answer is queued before the click, since the question is put and answered while the
        // click is being handled.
        fx.boxes().yes_no_answers = {false};
        QTest::mouseClick(mgr->delete_button(), Qt::LeftButton);
        QCOMPARE(fx.boxes().last()->title, QString("Confirmar"));
        QCOMPARE(fx.boxes().last()->text, QString("¿Eliminar al cliente 'Ana Pérez'?\nEsta acción es permanente."));
        // After a no, the question is still the last box and both clients remain.
        QCOMPARE(fx.count_clients(), int64_t(2));

        fx.boxes().yes_no_answers = {true};
        QTest::mouseClick(mgr->delete_button(), Qt::LeftButton);
        QCOMPARE(fx.boxes().last()->title, QString("Éxito"));
        QCOMPARE(fx.boxes().last()->text, QString("Cliente eliminado"));
        // The database and the list are checked separately: the row is gone from the table, and
        // the model has been reloaded to show the one client left.
        QCOMPARE(fx.client_row(ana).size(), size_t(0));
        QCOMPARE(mgr->model()->rowCount(), 1);
        QCOMPARE(mgr->model()->row_at(0)->cliente_id, luis);
    }

    // Walks through the picker as the sales terminal uses it: refused without a choice, then
    // filtered, confirmed and closed.
    void picker_finds_a_client_and_hands_its_row_over() {
        Fixture fx;
        fx.add_client("Ana Pérez", "V-12345678", 100);
        int64_t luis = fx.add_client("Luis Gómez", "J-87654321-0", 50);
        QWidget terminal;
        terminal.resize(1000, 700);
        terminal.show();
        std::vector<ClientListRow> handed;
        // open_modal() returns while the picker is still open, so the test can go on working it.
        // The choice arrives later through the callback.
        CreditSaleModal* modal =
            CreditSaleModal::open_modal(&terminal, fx.db, [&](const ClientListRow& r) { handed.push_back(r); });
        QPointer<CreditSaleModal> alive(modal);
        settle();
        QVERIFY(modal->isVisible());
        QCOMPARE(modal->windowTitle(), QString("Selección de Cliente - Vendara POS"));
        QVERIFY(modal->isModal());
        ClientManager* mgr = modal->manager();
        // Select mode swaps the buttons of the management view: there is a confirmation button and
        // no delete button.
        QCOMPARE(mgr->mode(), ClientManager::Mode::Select);
        QVERIFY(!mgr->delete_button());
        QVERIFY(mgr->confirm_button());

        // Nothing selected: a warning, and the picker stays.
        QTest::mouseClick(mgr->confirm_button(), Qt::LeftButton);
        QCOMPARE(fx.boxes().last()->title, QString("Atención"));
        QCOMPARE(fx.boxes().last()->text, QString("Seleccione un cliente de la lista."));
        QVERIFY(handed.empty());
        QVERIFY(modal->isVisible());

        QTest::keyClicks(mgr->search_entry(), "8765");
        QCOMPARE(mgr->model()->rowCount(), 1);
        // The client is selected after filtering, so the row that is handed over comes from a
        // shortened list.
        QVERIFY(mgr->select_client(luis));
        QTest::mouseClick(mgr->confirm_button(), Qt::LeftButton);
        settle();
        // The callback runs exactly once for a confirmed choice; a second call would hand the same
        // client over twice.
        QCOMPARE(handed.size(), size_t(1));
        QCOMPARE(handed[0].cliente_id, luis);
        QCOMPARE(handed[0].cliente_nombre, std::string("Luis Gómez"));
        // The text form is the id, " - " and the name, the format that client_id_from_text() reads
        // back further down.
        QCOMPARE(client_text(handed[0]), QString::number(luis) + " - Luis Gómez");
        QVERIFY(!alive);  // closed and gone
    }

    // Checks that dismissing the picker reports nothing, either through the callback or through
    // the signal.
    void picker_closed_without_choosing_hands_nothing_back() {
        Fixture fx;
        fx.add_client("Ana Pérez", "V-1");
        int calls = 0;
        QWidget terminal;
        CreditSaleModal* modal = CreditSaleModal::open_modal(&terminal, fx.db, [&](const ClientListRow&) { ++calls; });
        QPointer<CreditSaleModal> alive(modal);
        QSignalSpy spy(modal, &CreditSaleModal::client_selected);
        // A client is selected on purpose before the dismissal: a selection alone is not a choice
        // until it is confirmed.
        QVERIFY(modal->manager()->select_client(fx.client_id("V-1")));
        modal->reject();
        // Lets the pending deletion take place, so that the pointer below can turn null.
        settle();
        QCOMPARE(calls, 0);
        QCOMPARE(spy.count(), 0);
        QVERIFY(!alive);
    }

    void a_client_created_in_the_picker_can_be_confirmed_at_once() {
        Fixture fx;
        fx.add_client("Ana Pérez", "V-1");
        std::vector<ClientListRow> handed;
        // The picker can also be built directly, without open_modal(). It then belongs to this
        // scope, as in the next case, which still reads it after it has closed.
        CreditSaleModal modal(nullptr, fx.db, [&](const ClientListRow& r) { handed.push_back(r); });
        modal.show();
        ClientForm* form = modal.manager()->open_client_form(false);
        fill_form(form, "Nuevo Cliente", "E", "8123456", "", "40", "Activo");
        QVERIFY(form->save());
        settle();
        // No select_client() call comes before this. Saving the form has already selected the new
        // client, and that selection is what gets confirmed.
        modal.manager()->confirm_selection();
        QCOMPARE(handed.size(), size_t(1));
        QCOMPARE(handed[0].cliente_nombre, std::string("Nuevo Cliente"));
        QCOMPARE(handed[0].cliente_numero_documento, std::string("E-8123456"));
        QCOMPARE(handed[0].cliente_limite_credito, 40.0);
    }

    // In management mode a double click opens the form, while in the picker it confirms the row
    // and closes.
    void a_double_click_confirms_in_the_picker() {
        Fixture fx;
        int64_t ana = fx.add_client("Ana Pérez", "V-1");
        std::vector<ClientListRow> handed;
        CreditSaleModal modal(nullptr, fx.db, [&](const ClientListRow& r) { handed.push_back(r); });
        modal.show();
        settle();
        QTableView* t = modal.manager()->table();
        QRect cell = t->visualRect(modal.manager()->model()->index(0, 1));
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, cell.center());
        settle();
        // The single click before the double click selects the row but must not hand it over, so
        // one row is expected in total.
        QCOMPARE(handed.size(), size_t(1));
        QCOMPARE(handed[0].cliente_id, ana);
        QVERIFY(!modal.isVisible());
    }

    // The limit is 100 in each row, and what counts is the limit less the open balance. With 60
    // owed, 40.00 is still approved and 40.01 is not.
    void credit_check_counts_the_open_balance_and_the_status_data() {
        QTest::addColumn<QString>("estado");
        QTest::addColumn<double>("owed");
        QTest::addColumn<double>("amount");
        QTest::addColumn<bool>("approved");
        QTest::newRow("within the limit") << "Activo" << 0.0 << 99.99 << true;
        QTest::newRow("equal to what is left") << "Activo" << 60.0 << 40.0 << true;
        QTest::newRow("a cent above what is left") << "Activo" << 60.0 << 40.01 << false;
        // 50 alone would fit under the limit of 100, but 80 + 50 = 130 does not.
        QTest::newRow("limit covers it but the debt does not") << "Activo" << 80.0 << 50.0 << false;
        // The client owes nothing and asks for 10 of 100, so the refusal can only come from the
        // status.
        QTest::newRow("blocked client") << "Bloqueado" << 0.0 << 10.0 << false;
    }
    void credit_check_counts_the_open_balance_and_the_status() {
        QFETCH(QString, estado);
        QFETCH(double, owed);
        QFETCH(double, amount);
        QFETCH(bool, approved);
        Fixture fx;
        int64_t id = fx.add_client("Ana Pérez", "V-1", 100);
        // The debt is made while the client is still active, and the status is changed after that.
        // With nothing owed no sale is made at all.
        if (owed > 0) fx.credit_sale(id, owed);
        if (estado != "Activo") {
            auto row = fx.client_row(id);
            QVERIFY(fx.db.update_client(id, "Ana Pérez", "V-1", "", 100, 30, estado.toStdString()).ok);
        }
        QWidget terminal;
        QCOMPARE(check_client_credit(&terminal, fx.db, id, amount), approved);
        // Approval is silent, while a refusal shows exactly one box, with a reason in it.
        if (approved) {
            QVERIFY(fx.boxes().calls.empty());
        } else {
            QCOMPARE(fx.boxes().calls.size(), size_t(1));
            QCOMPARE(fx.boxes().last()->title, QString("Crédito Denegado"));
            QVERIFY(!fx.boxes().last()->text.isEmpty());
        }
    }

    void an_unknown_client_is_refused_credit() {
        Fixture fx;
        QWidget terminal;
        // The table is empty, so this id belongs to nobody; the check must refuse it as it does a
        // client over the limit.
        QVERIFY(!check_client_credit(&terminal, fx.db, 9999, 1.0));
        QCOMPARE(fx.boxes().last()->title, QString("Crédito Denegado"));
    }

    // The id is the number before the first " - ". Later separators belong to the name, so "7 -
    // Ana - Pérez" gives 7, and text without such a number gives no id.
    void client_text_gives_back_its_id_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qlonglong>("id");  // -1: none
        QTest::newRow("id and name") << "12 - Ana Pérez" << 12LL;
        QTest::newRow("name with a hyphen") << "7 - Ana - Pérez" << 7LL;
        QTest::newRow("walk-in") << "Venta General" << -1LL;
        QTest::newRow("no number") << "x - Ana" << -1LL;
        QTest::newRow("empty") << "" << -1LL;
    }
    void client_text_gives_back_its_id() {
        QFETCH(QString, text);
        QFETCH(qlonglong, id);
        auto got = client_id_from_text(text);
        // The helper returns an optional; -1 replaces the empty one so that it fits in the data
        // column.
        QCOMPARE(got ? qlonglong(*got) : -1LL, id);
    }

    // The split is at the first hyphen. Without one the letter defaults to V, but a hyphen in
    // first place gives an empty letter, not V.
    void split_document_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("number");
        QTest::newRow("rif") << "J-12345678-9" << "J" << "12345678-9";
        QTest::newRow("no hyphen") << "12345678" << "V" << "12345678";
        QTest::newRow("hyphen first") << "-123" << "" << "123";
    }
    void split_document() {
        QFETCH(QString, stored);
        QFETCH(QString, letter);
        QFETCH(QString, number);
        auto [l, n] = ClientForm::split_document(stored);
        QCOMPARE(l, letter);
        QCOMPARE(n, number);
    }

    // Pictures for a person to look at; written only when VENDARA_SCREENSHOT_DIR names a folder.
    void screenshots() {
        QString dir = qEnvironmentVariable("VENDARA_SCREENSHOT_DIR");
        // Skips instead of passing, so an ordinary run shows that no pictures were made.
        if (dir.isEmpty()) QSKIP("VENDARA_SCREENSHOT_DIR not set");
        QDir().mkpath(dir);
        Fixture fx;
        // "Light" or "Dark"; the desktop's mode otherwise.
        Theme::set_appearance_mode(qEnvironmentVariable("VENDARA_SCREENSHOT_MODE", "System"));
        Theme::update_palette();
        // The mode goes into the file names, so a light run and a dark run into the same folder
        // keep both sets. The resolved mode is used because "System" would not say which one was
        // drawn.
        const QString mode = Theme::resolved_mode().toLower();
        int64_t ana = fx.add_client("Ana Pérez", "V-12345678", 100, "Activo", 45);
        fx.add_client("Inversiones Sol C.A.", "J-87654321-0", 500, "Bloqueado");
        fx.add_client("Luis Gómez", "E-8123456", 50);
        // Leaves Ana with a balance of 32.50 against her limit of 100, so the balance column has
        // something to show.
        fx.credit_sale(ana, 32.5);
        // The callback is optional, and no choice is confirmed here.
        CreditSaleModal modal(nullptr, fx.db);
        modal.show();
        modal.manager()->select_client(ana);
        settle();
        QVERIFY(modal.grab().save(dir + "/client_picker_" + mode + ".png"));
        // Opening the form to edit requires a selected row, so the selection is made again just
        // before it.
        modal.manager()->select_client(ana);
        ClientForm* form = modal.manager()->open_client_form(true);
        form->show();
        settle();
        QVERIFY(form->grab().save(dir + "/client_form_" + mode + ".png"));
        form->close();
        ClientsModule view(nullptr, fx.db);
        view.resize(1000, 600);
        view.show();
        settle();
        QVERIFY(view.grab().save(dir + "/clients_view_" + mode + ".png"));
    }
};

VENDARA_UI_TEST_MAIN(ClientsTest)
#include "clients_test.moc"
