/*
 * Sorts and exports lists by reading the text their cells show. parse_number and parse_date decide
 * what a text is, and both the sort proxy and table_from_model rely on them, so changing what they
 * accept alters sorting and exported column types together. export_list chains the export: it asks
 * for a path, builds the table, writes it and announces the file. The last folder is kept in a
 * static and in QSettings.
 */
#include "support/export_helper.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTableView>
#include <QUrl>

#include "widgets/dialogs.h"

namespace vendara::ui {

namespace {

// decimals counts the digits written after the point, trailing zeros included; together with
// currency it decides the kind an exported column gets.
struct Number {
    double value = 0;
    int decimals = 0;
    bool currency = false;
};

// Strips the currency marks and one trailing percent sign, then accepts only plain digits or
// commas in strict groups of three. "$ 1,234.50" gives 1234.5 with two decimals and currency set,
// "12.5 %" gives 12.5 rather than 0.125, and "1,23" is refused.
std::optional<Number> parse_number(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    Number n;
    // "Bs." must come before "Bs": the other way round, "Bs. 36" would be left as ". 36", which
    // neither pattern accepts.
    for (const char* mark : {"Bs.", "Bs", "USD", "$"}) {
        if (t.contains(QLatin1String(mark))) {
            n.currency = true;
            t.remove(QLatin1String(mark));
        }
    }
    if (t.endsWith('%')) t.chop(1);
    t = t.trimmed();
    static const QRegularExpression grouped(R"(^-?\d{1,3}(,\d{3})+(\.\d+)?$)");
    static const QRegularExpression plain(R"(^-?\d+(\.\d+)?$)");
    if (grouped.match(t).hasMatch()) t.remove(',');
    else if (!plain.match(t).hasMatch()) return std::nullopt;
    // The sign is set aside so that "-05" is judged like "05" and stays text, while "0" and "0.5"
    // are numbers. A currency mark lifts these limits.
    const QString digits = t.startsWith('-') ? t.mid(1) : t;
    // Codes and document numbers are text: a leading zero or too many digits to be a count.
    if (!n.currency && !digits.contains('.') && ((digits.size() > 1 && digits.startsWith('0')) || digits.size() > 9))
        return std::nullopt;
    bool ok = false;
    n.value = t.toDouble(&ok);
    if (!ok) return std::nullopt;
    const int dot = t.indexOf('.');
    n.decimals = dot < 0 ? 0 : static_cast<int>(t.size() - dot - 1);
    return n;
}

// "dd/mm/yyyy[ hh:mm[:ss]]" or "yyyy-mm-dd[ hh:mm[:ss]]" as "yyyy-mm-dd[ hh:mm:ss]".
std::optional<QString> parse_date(const QString& text) {
    static const QRegularExpression dmy(R"(^(\d{2})/(\d{2})/(\d{4})(?:\s+(\d{2}):(\d{2})(?::(\d{2}))?)?$)");
    static const QRegularExpression ymd(R"(^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2})(?::(\d{2}))?)?$)");
    const QString t = text.trimmed();
    QString y, m, d, hh, mm, ss;
    if (auto a = dmy.match(t); a.hasMatch()) {
        d = a.captured(1), m = a.captured(2), y = a.captured(3), hh = a.captured(4), mm = a.captured(5), ss = a.captured(6);
    } else if (auto b = ymd.match(t); b.hasMatch()) {
        y = b.captured(1), m = b.captured(2), d = b.captured(3), hh = b.captured(4), mm = b.captured(5), ss = b.captured(6);
    } else {
        return std::nullopt;
    }
    // Year first and zero-padded, so comparing two results as strings gives date order:
    // "05/03/2024 14:30" becomes "2024-03-05 14:30:00".
    QString out = y + "-" + m + "-" + d;
    if (!hh.isEmpty()) out += " " + hh + ":" + mm + ":" + (ss.isEmpty() ? QString("00") : ss);
    return out;
}

// Decomposition splits "É" into "E" and a combining accent; dropping the mark and folding case
// leaves "e". In the same way "ñ" compares as "n".
QString folded(const QString& s) {
    QString out;
    for (QChar ch : s.normalized(QString::NormalizationForm_D))
        if (ch.category() != QChar::Mark_NonSpacing) out += ch.toCaseFolded();
    return out;
}

std::function<void(const QString&)>& folder_opener() {
    static std::function<void(const QString&)> f = [](const QString& dir) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(dir));
    };
    return f;
}

QString& remembered_folder() {
    static QString folder;
    return folder;
}

}  // namespace

std::optional<double> number_in_text(const QString& text) {
    auto n = parse_number(text);
    if (!n) return std::nullopt;
    return n->value;
}

// Ranks a pair in steps: two numbers by value, a number before anything else, two dates by date,
// and the rest as folded text. A blank cell is no number, so in ascending order it follows the
// numbers.
bool NumberAwareSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const QString a = left.data(sortRole()).toString(), b = right.data(sortRole()).toString();
    const auto na = parse_number(a), nb = parse_number(b);
    if (na && nb) return na->value < nb->value;
    if (na != std::nullopt || nb != std::nullopt) return na.has_value();  // numbers before text
    const auto da = parse_date(a), db = parse_date(b);
    if (da && db) return *da < *db;
    return folded(a).compare(folded(b)) < 0;
}

// The view must already have its model, which becomes the proxy's source, and the view owns the
// proxy as its parent. setModel gives the view a new selection model, so connect to that one only
// after this call.
NumberAwareSortProxy* make_sortable(QTableView* view) {
    auto* proxy = new NumberAwareSortProxy(view);
    proxy->setSourceModel(view->model());
    proxy->setSortRole(Qt::DisplayRole);
    view->setModel(proxy);
    view->setSortingEnabled(true);
    view->horizontalHeader()->setSortIndicatorShown(true);
    // The order the model gives stays until a heading is clicked.
    view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Turning sorting on has already sorted by the header's current section; column -1 puts the
    // proxy back in source order.
    proxy->sort(-1);
    return proxy;
}

// With a proxy, a row outside the view gives -1, since an invalid index maps to an invalid one.
int source_row(QTableView* view, int view_row) {
    if (auto* proxy = qobject_cast<QSortFilterProxyModel*>(view->model()))
        return proxy->mapToSource(proxy->index(view_row, 0)).row();
    return view_row;
}

// A source row that the proxy filters out gives an invalid index.
QModelIndex view_index(QTableView* view, const QModelIndex& source) {
    if (auto* proxy = qobject_cast<QSortFilterProxyModel*>(view->model())) return proxy->mapFromSource(source);
    return source;
}

// Works in two passes: the first settles one kind for each column from its filled cells, the
// second converts the cells to that kind. A column becomes numeric or date only when no filled
// cell disagrees, which is why the second pass can use the parse results without checking them.
XlsxTable table_from_model(const QAbstractItemModel& m, const QString& sheet, const QStringList& skip,
                           const QStringList& quantities) {
    XlsxTable t;
    t.sheet = sheet.toStdString();
    // cols[i] is the model column behind t.columns[i]; the two must grow together.
    std::vector<int> cols;
    for (int c = 0; c < m.columnCount(); ++c) {
        const QString h = m.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        if (h.trimmed().isEmpty() || skip.contains(h)) continue;  // action columns have no heading
        cols.push_back(c);
        t.columns.push_back({h.toStdString(), XlsxKind::Text});
    }
    const int rows = m.rowCount();
    for (size_t i = 0; i < cols.size(); ++i) {
        bool numbers = true, dates = true, any = false, times = false, currency = false;
        int decimals = 0;
        for (int r = 0; r < rows && (numbers || dates); ++r) {
            const QString text = m.index(r, cols[i]).data().toString();
            if (text.trimmed().isEmpty()) continue;
            any = true;
            auto n = parse_number(text);
            if (!n) numbers = false;
            else {
                decimals = std::max(decimals, n->decimals);
                currency = currency || n->currency;
            }
            auto d = parse_date(text);
            if (!d) dates = false;
            else times = times || d->size() > 10;
        }
        // With no filled cell both flags are still true, so without this a blank column would be
        // typed as numbers instead of staying Text.
        if (!any) continue;
        XlsxColumn& col = t.columns[i];
        if (numbers) {
            // Cells "5" and "12" make an Integer column, "$ 5" makes Money and "1.250" makes
            // Quantity. The largest number of decimals rules, so a single "2.5" turns a column of
            // whole numbers into Money.
            col.kind = decimals >= 3 || quantities.contains(QString::fromStdString(col.heading)) ? XlsxKind::Quantity
                       : (decimals == 0 && !currency)                                              ? XlsxKind::Integer
                                                                                                    : XlsxKind::Money;
            col.total = col.kind == XlsxKind::Money;
        } else if (dates) {
            // One cell with a time makes the whole column DateTime; a bare date is ten characters
            // long.
            col.kind = times ? XlsxKind::DateTime : XlsxKind::Date;
        }
    }
    for (int r = 0; r < rows; ++r) {
        std::vector<XlsxCell> cells;
        for (size_t i = 0; i < cols.size(); ++i) {
            const QString text = m.index(r, cols[i]).data().toString();
            const XlsxKind kind = t.columns[i].kind;
            if (text.trimmed().isEmpty()) cells.emplace_back();
            else if (kind == XlsxKind::Date || kind == XlsxKind::DateTime) cells.emplace_back(parse_date(text)->toStdString());
            else if (kind != XlsxKind::Text) cells.emplace_back(parse_number(text)->value);
            else cells.emplace_back(text.toStdString());
        }
        t.rows.push_back(std::move(cells));
    }
    return t;
}

// Falls back to the documents folder, or to the home folder, when the remembered one no longer
// exists. The fallback is not stored, so a folder on a removable drive counts again once the drive
// is back.
QString last_export_folder() {
    QString& f = remembered_folder();
    if (f.isEmpty()) f = QSettings("Vendara", "exportaciones").value("carpeta").toString();
    if (f.isEmpty() || !QDir(f).exists()) {
        const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        return docs.isEmpty() ? QDir::homePath() : docs;
    }
    return f;
}

void remember_export_folder(const QString& folder) {
    remembered_folder() = folder;
    QSettings("Vendara", "exportaciones").setValue("carpeta", folder);
}

std::optional<QString> ask_export_path(QWidget* parent, const QString& title, const QString& suggested,
                                       const QString& filter) {
    auto chosen = dialogs().pick_file(parent, title, filter, true, QDir(last_export_folder()).filePath(suggested));
    if (!chosen || chosen->trimmed().isEmpty()) return std::nullopt;
    QString path = *chosen;
    // "lista" gets the extension, while a name with a suffix of its own, such as "lista.v2", is
    // left alone.
    if (QFileInfo(path).suffix().isEmpty()) {
        // The first extension the filter names.
        static const QRegularExpression ext(R"(\*\.(\w+))");
        if (auto m = ext.match(filter); m.hasMatch()) path += "." + m.captured(1);
    }
    // Remembered as soon as a path is chosen, whether or not the write that follows succeeds.
    remember_export_folder(QFileInfo(path).absolutePath());
    return path;
}

void announce_export(QWidget* parent, const QString& path) {
    const QString full = QFileInfo(path).absoluteFilePath();
    if (dialogs().info_with_action(parent, "Exportación completada", "Archivo guardado en:\n" + full, "Abrir carpeta"))
        folder_opener()(QFileInfo(full).absolutePath());
}

void set_folder_opener(std::function<void(const QString&)> opener) { folder_opener() = std::move(opener); }

QString export_list(QWidget* parent, const QAbstractItemModel& shown, const QString& title, const QString& base_name,
                    const QStringList& skip, const QStringList& quantities) {
    const QString stamp = QDateTime::currentDateTime().toString("yyyyMMdd_HHmmss");
    auto path = ask_export_path(parent, title, base_name + "_" + stamp + ".xlsx",
                                "Libro de Excel (*.xlsx);;Valores separados por comas (*.csv)");
    if (!path) return {};
    try {
        const XlsxTable t = table_from_model(shown, title, skip, quantities);
        // The path's extension alone picks the format: whatever does not end in .csv is written as
        // XLSX.
        if (path->endsWith(".csv", Qt::CaseInsensitive)) write_csv_table(t, path->toStdString());
        else write_xlsx_tables({t}, path->toStdString());
    } catch (const std::exception& e) {
        dialogs().error(parent, "Error", QString("No se pudo exportar: %1").arg(QString::fromStdString(e.what())));
        return {};
    }
    announce_export(parent, *path);
    return *path;
}

}  // namespace vendara::ui
