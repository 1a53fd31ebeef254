#pragma once
// The back office tests' bench on top of the terminal's: sales made at the terminal, the
// receivables, dashboard and history views opened through the shell, and readers for the
// documents they write.
#include <QAbstractItemModel>
#include <QSignalSpy>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "modules/accounts_receivable/accounts_receivable_module.h"
#include "modules/dashboard/dashboard_module.h"
#include "modules/reports/reports_module.h"
#include "ui/pos/pos_fixture.h"
#include "util/process_runner.h"
#include "widgets/segmented_button.h"

namespace vendara::test::back_office {

using namespace vendara::ui;

inline double caja_efectivo(PosBench& b) {
    return b.db().get_efectivo_caja();
}

// A sale of the products scanned, made at the terminal: on credit for the client, or in cash.
inline std::string terminal_sale(PosBench& b, const QStringList& codes, std::optional<int64_t> credit_client) {
    auto* pos = b.open_pos();
    for (const QString& c : codes) PosBench::scan(pos, c);
    if (credit_client) b.picker.choice = b.client_row(*credit_client);
    QTest::mouseClick(pos->pay_type_selector()->segment(credit_client ? "Crédito" : "Contado"), Qt::LeftButton);
    settle();
    // A credit sale is confirmed in a box; a cash sale is paid in the payment window.
    if (credit_client) b.boxes().yes_no_answers.push_back(true);
    const int before = b.box_texts("Éxito").size();
    pos->finalizar_venta();
    settle();
    if (!credit_client && !PosBench::pay_exact(pos)) qFatal("no payment window for a cash sale");
    const QStringList done = b.box_texts("Éxito");
    if (done.size() == before)
        qFatal("the sale was not recorded: %s", qPrintable(b.boxes().last() ? b.boxes().last()->text : ""));
    return done.last().section(": ", 1).toStdString();
}

inline std::string terminal_credit_sale(PosBench& b, int64_t cliente, const QStringList& codes) {
    return terminal_sale(b, codes, cliente);
}

inline std::string terminal_cash_sale(PosBench& b, const QStringList& codes) { return terminal_sale(b, codes, std::nullopt); }

inline AccountsReceivableModule* open_cxc(PosBench& b) {
    b.shell->show_cxc();
    settle();
    if (!b.shell->cxc_window()) qFatal("no CxC window");
    auto* v = dynamic_cast<AccountsReceivableModule*>(b.shell->cxc_window()->view());
    if (!v) qFatal("the CxC window holds no receivables view");
    return v;
}

// The main shell (menu and content area) as after a login with the setup completed.
inline void ensure_main_shell(PosBench& b) {
    if (b.shell->current_view()) return;
    b.db().update_config("setup_completado", 1);
    b.shell->show_main_shell();
    b.shell->show();
    settle();
}

inline DashboardModule* open_dashboard(PosBench& b) {
    ensure_main_shell(b);
    b.shell->show_dashboard();
    settle();
    auto* v = dynamic_cast<DashboardModule*>(b.shell->current_view());
    if (!v) qFatal("the shell shows no dashboard");
    return v;
}

inline ReportsModule* open_history(PosBench& b) {
    ensure_main_shell(b);
    b.shell->route("reports");
    settle();
    auto* v = dynamic_cast<ReportsModule*>(b.shell->current_view());
    if (!v) qFatal("the shell shows no sales history");
    QSignalSpy spy(v, &ReportsModule::totals_ready);
    if (v->totals_pending() && !spy.wait(10000)) qFatal("the totals never arrived");
    return v;
}

inline QStringList table_texts(const QAbstractItemModel* m, int row) {
    QStringList out;
    for (int c = 0; c < m->columnCount(); ++c) out << m->index(row, c).data().toString();
    return out;
}

inline std::string unzip_member(const fs::path& zip, const std::string& member) {
    auto r = vendara::run_process({"unzip", "-p", zip.string(), member}, std::chrono::seconds(30));
    return r.ok() ? r.out : std::string();
}

inline fs::path only_file_below(const fs::path& dir, const std::string& ext) {
    fs::path found;
    if (!fs::exists(dir)) return found;
    for (auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ext) found = e.path();
    return found;
}

inline std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A reprint's text less its one "COPIA — reimpreso el …" line.
inline std::string without_copy_line(const std::string& text) {
    std::string out;
    int marks = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(pos, end - pos);
        if (line.find("COPIA — reimpreso el ") != std::string::npos) ++marks;
        else out += line;
        pos = end;
    }
    return marks == 1 ? out : "<" + std::to_string(marks) + " copy lines>" + text;
}

}  // namespace vendara::test::back_office
