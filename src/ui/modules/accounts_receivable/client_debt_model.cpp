/*
 * Keeps every debtor in all_ and the visible ones as indexes into it in shown_, so narrowing the
 * list copies no client and loses none. set_rows replaces both; filter and show_only rebuild only
 * shown_, each from the whole of all_, so they replace one another and do not add up. The delegate
 * draws each card from the model's roles.
 */
#include "modules/accounts_receivable/client_debt_model.h"

#include <QPainter>
#include <QPainterPath>

#include "theme/theme.h"
#include "widgets/labels.h"

namespace vendara::ui {

// shown_ is rebuilt inside the same reset, because indexes left from the old rows could point past
// the end of the new all_.
void ClientDebtModel::set_rows(const Rows& rows) {
    beginResetModel();
    all_.clear();
    for (const Row& r : rows)
        all_.push_back({r["id"].as_int(), qs(r["nombre"].as_text()),
                        r["doc"].is_null() ? QString() : qs(r["doc"].as_text()), r["deuda"].as_double()});
    shown_.clear();
    for (size_t i = 0; i < all_.size(); ++i) shown_.push_back(i);
    endResetModel();
}

void ClientDebtModel::filter(const QString& text) {
    // Needle, name and document all go through folded(), so they compare on equal terms. A text of
    // blanks trims to nothing and shows everyone.
    const QString needle = folded(text.trimmed());
    beginResetModel();
    shown_.clear();
    for (size_t i = 0; i < all_.size(); ++i)
        if (needle.isEmpty() || folded(all_[i].nombre).contains(needle) || folded(all_[i].doc).contains(needle))
            shown_.push_back(i);
    endResetModel();
}

void ClientDebtModel::show_only(const std::set<int64_t>& ids) {
    beginResetModel();
    shown_.clear();
    for (size_t i = 0; i < all_.size(); ++i)
        if (ids.count(all_[i].id)) shown_.push_back(i);
    endResetModel();
}

const ClientDebt* ClientDebtModel::shown(int row) const {
    if (row < 0 || row >= static_cast<int>(shown_.size())) return nullptr;
    return &all_[shown_[static_cast<size_t>(row)]];
}

int ClientDebtModel::row_of(int64_t id) const {
    for (size_t r = 0; r < shown_.size(); ++r)
        if (all_[shown_[r]].id == id) return static_cast<int>(r);
    return -1;
}

int ClientDebtModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

QVariant ClientDebtModel::data(const QModelIndex& index, int role) const {
    const ClientDebt* c = shown(index.row());
    if (!c) return {};
    switch (role) {
        case Qt::DisplayRole: return c->nombre;
        case Qt::ToolTipRole: return c->doc;
        case IdRole: return QVariant::fromValue<qlonglong>(c->id);
        case DebtRole: return c->deuda;
        case DocRole: return c->doc;
        default: return {};
    }
}

void ClientCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const bool selected = option.state & QStyle::State_Selected;
    const bool hover = option.state & QStyle::State_MouseOver;
    QRectF card = QRectF(option.rect).adjusted(4, 2, -4, -2);
    if (selected || hover) {
        QPainterPath path;
        // The half-pixel inset centres the 1 px border on whole pixels, which keeps it sharp under
        // antialiasing.
        path.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p->fillPath(path, QColor(Theme::BG_PRIMARY));
        if (selected) {
            p->setPen(QPen(QColor(Theme::PRIMARY), 1));
            p->drawPath(path);
        }
    }
    // 4 and 2 repeat the card's outer margin, 15 and 10 are the padding inside it; sizeHint counts
    // on the vertical ones.
    QRect inner = option.rect.adjusted(4 + 15, 2 + 10, -4 - 15, -2 - 10);
    QFont name_font = Theme::font(13, true);
    QFont debt_font = Theme::font(12);
    QFontMetrics nm(name_font);
    p->setFont(name_font);
    p->setPen(QColor(Theme::TEXT_PRIMARY));
    p->drawText(QRect(inner.left(), inner.top(), inner.width(), nm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                nm.elidedText(index.data().toString(), Qt::ElideRight, inner.width()));
    p->setFont(debt_font);
    p->setPen(QColor(Theme::DANGER));
    p->drawText(QRect(inner.left(), inner.top() + nm.height() + 3, inner.width(), QFontMetrics(debt_font).height()),
                Qt::AlignLeft | Qt::AlignVCenter,
                "Deuda: " + money_text(index.data(ClientDebtModel::DebtRole).toDouble()));
    p->restore();
}

// Must match the layout in paint: both text lines with 3 px between, 20 for the padding above and
// below, 4 for the outer margins. Line heights of 20 and 18 give 41 + 24 = 65.
QSize ClientCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    const int h = QFontMetrics(Theme::font(13, true)).height() + 3 + QFontMetrics(Theme::font(12)).height();
    return {200, h + 20 + 4};
}

}  // namespace vendara::ui
