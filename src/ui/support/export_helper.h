#pragma once
#include <QSortFilterProxyModel>
#include <QString>
#include <functional>
#include <optional>

#include "documents/xlsx_table.h"

class QAbstractItemModel;
class QTableView;
class QWidget;

namespace vendara::ui {

// Sorting by a click on any column: numbers (amounts with "$", "Bs" and thousands separators
// included) as numbers, dates written dd/mm/yyyy in date order, other text alphabetically
// without regard to case or accents.
class NumberAwareSortProxy : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

// The number a cell shows ("$ 1,234.50", "Bs 36.50", "12.5 %", "-3"), if it is one.
std::optional<double> number_in_text(const QString& text);

// Puts a sort proxy between `view` and the model it shows and turns sorting by header clicks on.
// Returns the proxy; code that reads rows by the view's index maps them with mapToSource.
NumberAwareSortProxy* make_sortable(QTableView* view);
// The source row of a row of the view (the same row when the view has no proxy).
int source_row(QTableView* view, int view_row);
// The view's index of a source model's index (the same index when the view has no proxy).
QModelIndex view_index(QTableView* view, const QModelIndex& source);

// The rows of `shown` in the order shown, as a table to export: the headings, and each cell
// as a number when it shows one (money with two decimals, quantities with three) or a date when
// it shows one; everything else as its text. Columns named in `skip` are left out; columns named
// in `quantities` hold amounts of goods (stock, units sold or moved) and take three decimals
// however many their cells show.
XlsxTable table_from_model(const QAbstractItemModel& shown, const QString& sheet, const QStringList& skip = {},
                           const QStringList& quantities = {});

// The folder the last export went to (the documents folder at first), and remembering it.
QString last_export_folder();
void remember_export_folder(const QString& folder);

// Asks where to save, starting in the last folder with `suggested` as the name; remembers the
// folder. The extension of the filter chosen is added when the name has none.
std::optional<QString> ask_export_path(QWidget* parent, const QString& title, const QString& suggested,
                                       const QString& filter);
// "Archivo guardado en:\n{path}" with a button that opens its folder.
void announce_export(QWidget* parent, const QString& path);

// The whole export of a list: asks where and in which format (XLSX or CSV by the name's
// extension), writes the rows as shown and says where. Errors are shown with "Error". Returns the
// path written, or empty when cancelled or failed.
QString export_list(QWidget* parent, const QAbstractItemModel& shown, const QString& title, const QString& base_name,
                    const QStringList& skip = {}, const QStringList& quantities = {});

// Opens a folder in the desktop's file manager; tests replace it to see what would open.
void set_folder_opener(std::function<void(const QString&)> opener);

}  // namespace vendara::ui
