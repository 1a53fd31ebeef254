#pragma once
#include <QDialog>
#include <QStyledItemDelegate>
#include <functional>

#include "models/record_table_model.h"
#include "records/recipe.h"

class QLabel;
class QLineEdit;
class QListView;

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

// Paints one saved recipe as a card: its name over its price and ingredient count (and what is
// missing), with "Cargar" and a delete button at the right; a click on either button reports it.
class RecipeCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int CARD_HEIGHT = 64;
    // Where the two buttons of a card drawn in `rect` are.
    static QRect load_rect(const QRect& rect);
    static QRect delete_rect(const QRect& rect);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

signals:
    void load_clicked(int row);
    void delete_clicked(int row);
};

// "Gestión de Recetas": the saved recipes in name order, filtered by name on every key, each
// loadable into the bakery view or deletable after a question.
class SavedRecipesDialog : public QDialog {
    Q_OBJECT
public:
    // `on_load` takes the recipe's summary; true when it was loaded (the window then closes).
    SavedRecipesDialog(QWidget* parent, DatabaseManager& db, std::function<bool(const RecetaResumen&)> on_load);

    void refresh();
    void load_at(int row);
    void delete_at(int row);
    // The subline a recipe card shows.
    static QString summary_text(const RecetaResumen& receta);

    QLineEdit* filter_field() const { return filter_; }
    QListView* list() const { return list_; }
    RecordTableModel<RecetaResumen>* model() const { return model_; }
    QLabel* empty_label() const { return empty_; }

private:
    DatabaseManager& db_;
    std::function<bool(const RecetaResumen&)> on_load_;
    QLineEdit* filter_;
    QListView* list_;
    RecordTableModel<RecetaResumen>* model_;
    QLabel* empty_;
};

}  // namespace vendara::ui
