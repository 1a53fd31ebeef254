/*
 * Lists the stored recipes as painted cards, each with a load and a delete button, and lets the
 * user filter and export them. The buttons are not widgets: the delegate draws them and finds
 * clicks by comparing the mouse position with the same rectangles, then emits the row. The dialog
 * turns that row into a recipe through its model, and either passes it to the load callback or
 * deletes it in the database. The model holds just the recipes that pass the filter, so a row
 * number counts within the filtered list.
 */
#include "modules/bakery/saved_recipes_dialog.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "database_manager.h"
#include "theme/icon_factory.h"
#include "theme/theme.h"
#include "util/money.h"
#include "widgets/dialogs.h"
#include "support/text.h"
#include "support/export_helper.h"

namespace vendara::ui {

namespace {
void paint_button(QPainter* p, const QRect& r, const QString& color, const QString& icon, const QString& text) {
    QPainterPath path;
    path.addRoundedRect(QRectF(r), 6, 6);
    p->fillPath(path, QColor(color));
    QPixmap pm = icons().pixmap(icon, 14, "#ffffff");
    // With no text the icon is centred: in a button 30 wide it starts 8 pixels in. With text it
    // starts 8 pixels from the left edge and the text follows 18 pixels later, 14 for the icon and
    // 4 as a gap.
    int x = r.left() + (text.isEmpty() ? (r.width() - 14) / 2 : 8);
    if (!pm.isNull()) p->drawPixmap(x, r.top() + (r.height() - 14) / 2, pm);
    if (!text.isEmpty()) {
        p->setPen(QColor("#ffffff"));
        p->setFont(Theme::font(11, true));
        p->drawText(QRect(x + 18, r.top(), r.right() - x - 18, r.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    }
}
}  // namespace

// Takes the card, not the whole item. Painting and click handling both call this, so the drawn
// button and its active area can't drift apart. For a card from x 0 with width 600, right() is 599
// and the button starts at 557.
QRect RecipeCardDelegate::delete_rect(const QRect& rect) {
    return QRect(rect.right() - 12 - 30, rect.top() + (rect.height() - 28) / 2, 30, 28);
}

// Placed from the delete button, 8 pixels to its left, so moving that one moves this one. In the
// same 600 wide card it starts at 469.
QRect RecipeCardDelegate::load_rect(const QRect& rect) {
    QRect d = delete_rect(rect);
    return QRect(d.left() - 8 - 80, d.top(), 80, 28);
}

QSize RecipeCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // As wide as the list shows now (less once its scroll bar appears), so it never scrolls sideways.
    if (auto* view = qobject_cast<const QAbstractItemView*>(parent())) return QSize(view->viewport()->width(), CARD_HEIGHT + 6);
    // Used when the delegate's parent is not an item view. The extra 6 pixels are the 3 above and
    // 3 below that paint takes off to separate the cards.
    return QSize(option.rect.width(), CARD_HEIGHT + 6);
}

void RecipeCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The delegate needs the whole record, not a cell's text, so it goes to the concrete model.
    // With another kind of model the cast gives null and nothing is painted.
    auto* model = dynamic_cast<const RecordTableModel<RecetaResumen>*>(index.model());
    const RecetaResumen* r = model ? model->row_at(index.row()) : nullptr;
    if (!r) return;
    // The painter is shared with the other items, so the pen, font and antialiasing set here must
    // be undone by the restore at the end.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // editorEvent repeats this same adjustment; if the two differ, clicks no longer land on the
    // drawn buttons.
    QRect card = option.rect.adjusted(4, 3, -4, -3);
    QPainterPath path;
    path.addRoundedRect(QRectF(card), 8, 8);
    p->fillPath(path, QColor(Theme::BG_ACCENT));
    if (option.state & QStyle::State_MouseOver) {
        p->setPen(QPen(QColor(Theme::BORDER_STRONG), 1));
        p->drawPath(path);
    }
    // The right margin of 142 is the width of both buttons with their gaps: 12 + 30 + 8 + 80 + 12.
    // In a 600 wide card the text ends at 457, clear of the load button at 469.
    QRect text = card.adjusted(14, 8, -(12 + 30 + 8 + 80 + 12), -8);
    p->setPen(QColor(Theme::TEXT_PRIMARY));
    p->setFont(Theme::font(13, true));
    p->drawText(QRect(text.left(), text.top(), text.width(), text.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(qs(r->nombre), Qt::ElideRight, text.width()));
    // A missing price means the final product was deleted. Either that or a deleted ingredient
    // turns the summary line red.
    const bool trouble = !r->precio_venta || r->faltantes > 0;
    p->setPen(QColor(trouble ? Theme::DANGER : Theme::TEXT_SECONDARY));
    p->setFont(Theme::font(11));
    p->drawText(QRect(text.left(), text.top() + text.height() / 2, text.width(), text.height() / 2),
                Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(SavedRecipesDialog::summary_text(*r), Qt::ElideRight, text.width()));
    paint_button(p, load_rect(card), Theme::SUCCESS, "pencil", "Cargar");
    paint_button(p, delete_rect(card), Theme::DANGER, "trash-2", QString());
    p->restore();
}

bool RecipeCardDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) {
    // Acting on the release gives one signal per click. This check also makes the cast to
    // QMouseEvent below valid.
    if (event->type() != QEvent::MouseButtonRelease) return false;
    auto* me = static_cast<QMouseEvent*>(event);
    QRect card = option.rect.adjusted(4, 3, -4, -3);
    if (load_rect(card).contains(me->position().toPoint())) {
        emit load_clicked(index.row());
        return true;
    }
    if (delete_rect(card).contains(me->position().toPoint())) {
        emit delete_clicked(index.row());
        return true;
    }
    // A click elsewhere on the card is left to the view.
    return false;
}

// Singular and plural have their own wording, and with no deleted ingredients the last part is
// left out: the text then ends at, say, "3 Ingredientes".
QString SavedRecipesDialog::summary_text(const RecetaResumen& r) {
    QString price = r.precio_venta ? qs(format_currency(*r.precio_venta)) : QString("producto final eliminado");
    QString s = QString("Precio Venta: %1 | %2 Ingredientes").arg(price).arg(r.lineas);
    int64_t faltan = r.faltantes;
    if (faltan == 1) s += " | 1 insumo eliminado del catálogo";
    else if (faltan > 1) s += QString(" | %1 insumos eliminados del catálogo").arg(faltan);
    return s;
}

SavedRecipesDialog::SavedRecipesDialog(QWidget* parent, DatabaseManager& db,
                                       std::function<bool(const RecetaResumen&)> on_load)
    : QDialog(parent), db_(db), on_load_(std::move(on_load)) {
    setWindowTitle("Gestión de Recetas");
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(25, 20, 25, 20);
    v->setSpacing(10);
    auto* h = new QLabel("Recetas Guardadas", this);
    h->setFont(Theme::font(20, true));
    h->setAlignment(Qt::AlignCenter);
    Theme::set_role(h, "tone", "primary");
    v->addWidget(h);
    filter_ = new QLineEdit(this);
    filter_->setPlaceholderText("Filtrar por nombre...");
    filter_->setFont(Theme::font(13));
    filter_->setFixedHeight(Theme::INPUT_HEIGHT - 5);
    v->addWidget(filter_);
    auto* card = new QFrame(this);
    Theme::apply_card_style(card);
    auto* cv = new QVBoxLayout(card);
    cv->setContentsMargins(6, 6, 6, 6);
    // The column's text is not what the cards show, as the delegate reads the record itself; the
    // model mainly serves to hold the rows.
    model_ = new RecordTableModel<RecetaResumen>({{"Receta", [](const RecetaResumen& r) { return qs(r.nombre); }}}, this);
    list_ = new QListView(card);
    list_->setModel(model_);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setMouseTracking(true);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lays the items out again when the view is resized, so the card width taken from the viewport
    // in sizeHint follows.
    list_->setResizeMode(QListView::Adjust);
    list_->setStyleSheet("QListView { background: transparent; }");
    // The list must be the parent: sizeHint finds the viewport through it, and setItemDelegate
    // takes no ownership, so the parent is also what deletes the delegate.
    auto* delegate = new RecipeCardDelegate(list_);
    list_->setItemDelegate(delegate);
    cv->addWidget(list_);
    empty_ = new QLabel("No hay recetas guardadas.", card);
    empty_->setFont(Theme::font(13));
    empty_->setAlignment(Qt::AlignCenter);
    Theme::set_role(empty_, "tone", "muted");
    cv->addWidget(empty_);
    v->addWidget(card, 1);
    auto* export_btn = new QPushButton("Exportar", this);
    export_btn->setObjectName("listExport");
    export_btn->setFont(Theme::font(12, true));
    export_btn->setFixedSize(140, 38);
    export_btn->setCursor(Qt::PointingHandCursor);
    Theme::set_role(export_btn, "btn", "outline");
    v->addWidget(export_btn, 0, Qt::AlignRight);
    connect(export_btn, &QPushButton::clicked, this, [this] {
        // The cards as a table: the recipes shown (the filter applies), one column per figure.
        using R = RecetaResumen;
        RecordTableModel<R> table({{"Receta", [](const R& r) { return qs(r.nombre); }},
                                   {"Precio de venta",
                                    [](const R& r) { return r.precio_venta ? qs(format_currency(*r.precio_venta)) : QString(); }},
                                   {"Insumos", [](const R& r) { return QString::number(r.lineas); }},
                                   {"Insumos eliminados", [](const R& r) { return QString::number(r.faltantes); }}});
        // Takes the rows from the model instead of the database, so the export matches what is on
        // screen. A recipe whose product was deleted gets an empty price cell.
        table.set_rows(model_->rows());
        export_list(this, table, "Recetas", "Recetas");
    });

    connect(filter_, &QLineEdit::textChanged, this, &SavedRecipesDialog::refresh);
    connect(delegate, &RecipeCardDelegate::load_clicked, this, &SavedRecipesDialog::load_at);
    connect(delegate, &RecipeCardDelegate::delete_clicked, this, &SavedRecipesDialog::delete_at);
    // Fills the list for the first time, since nothing has changed the filter yet.
    refresh();
    Theme::center_window(this, 700, 500);
}

void SavedRecipesDialog::refresh() {
    // Read again on each filter change, so the list also picks up recipes stored or deleted in the
    // meantime.
    std::vector<RecetaResumen> all = db_.get_all_recetas();
    const QString f = filter_->text().trimmed();
    std::vector<RecetaResumen> shown;
    for (auto& r : all)
        if (f.isEmpty() || qs(r.nombre).contains(f, Qt::CaseInsensitive)) shown.push_back(r);
    // Decided by the recipes stored, not by those shown: a filter that matches nothing leaves an
    // empty list without the "No hay recetas guardadas." message.
    empty_->setVisible(all.empty());
    list_->setVisible(!all.empty());
    model_->set_rows(std::move(shown));
}

void SavedRecipesDialog::load_at(int row) {
    const RecetaResumen* r = model_->row_at(row);
    if (!r || !on_load_) return;
    // Copied because the pointer leads into the model's rows, which a refresh during the callback
    // would replace.
    RecetaResumen copy = *r;
    // When the callback returns false the window stays open, so another recipe can be chosen.
    if (on_load_(copy)) close();
}

void SavedRecipesDialog::delete_at(int row) {
    const RecetaResumen* r = model_->row_at(row);
    if (!r) return;
    // The confirmation runs its own event loop while it waits, so the name and id are copied first
    // and don't depend on the model's rows staying put.
    RecetaResumen copy = *r;
    if (!dialogs().ask_yes_no(this, "Confirmar", QString("¿Eliminar receta de %1?").arg(qs(copy.nombre))))
        return;
    Result res = db_.delete_receta(copy.receta_id);
    if (!res.ok) dialogs().error(this, "Error", qs(res.message));
    // Runs after a failure too, so the list shows what the database really holds.
    refresh();
}

}  // namespace vendara::ui
