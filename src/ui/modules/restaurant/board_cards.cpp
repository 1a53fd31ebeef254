#include "modules/restaurant/board_cards.h"

#include <QPainter>
#include <QPainterPath>

#include "models/mesa_table_model.h"
#include "models/order_board_model.h"
#include "models/product_grid_model.h"
#include "modules/restaurant/card_board_view.h"
#include "theme/theme.h"

namespace vendara::ui {

namespace {

// The shadow-card look: a soft shadow under a rounded panel with a thin border.
void paint_card(QPainter* p, const QRectF& card, bool hover) {
    QPainterPath shadow;
    shadow.addRoundedRect(card.translated(0, 3), Theme::CORNER_RADIUS, Theme::CORNER_RADIUS);
    p->fillPath(shadow, QColor(0, 0, 0, Theme::is_dark() ? 90 : 28));
    QPainterPath path;
    path.addRoundedRect(card, Theme::CORNER_RADIUS, Theme::CORNER_RADIUS);
    p->fillPath(path, QColor(Theme::BG_SECONDARY));
    p->setPen(QPen(QColor(hover ? Theme::BORDER_STRONG : Theme::BORDER), 1));
    p->drawPath(path);
}

void paint_button(QPainter* p, const QRectF& r, const QString& color, const QString& text, int font_size, bool hover) {
    QPainterPath path;
    path.addRoundedRect(r, 8, 8);
    QColor c(color);
    p->fillPath(path, hover ? c.darker(112) : c);
    p->setFont(Theme::font(font_size, true));
    p->setPen(Qt::white);
    p->drawText(r, Qt::AlignCenter, text);
}

bool pointer_in(const QStyleOptionViewItem& option, const QRect& r) {
    auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    if (!view || !(option.state & QStyle::State_MouseOver)) return false;
    return r.contains(view->viewport()->mapFromGlobal(QCursor::pos()));
}

int board_cell_width(const QStyleOptionViewItem& option, int fallback) {
    if (auto* board = qobject_cast<const CardBoardView*>(option.widget)) return board->cell_width();
    return fallback;
}

}  // namespace

MesaStateStyle mesa_state_style(const QString& estado) {
    if (estado == "disponible") return {Theme::SUCCESS, "Disponible", "TOMAR PEDIDO", Theme::PRIMARY};
    if (estado == "reservada") return {Theme::DANGER, "Reservada", "INICIAR SERVICIO", Theme::ACCENT};
    if (estado == "ocupada") return {Theme::WARNING, "Ocupada", "VER PEDIDO", Theme::WARNING};
    return {Theme::SUCCESS, estado, "VER PEDIDO", Theme::WARNING};
}

// ---------------------------------------------------------------- dining tables

QRect MesaCardDelegate::card_rect(const QRect& item) {
    return item.adjusted(GAP / 2, GAP / 2, -(GAP - GAP / 2), -(GAP - GAP / 2));
}

QRect MesaCardDelegate::button_rect(const QRect& item) {
    QRect card = card_rect(item);
    return QRect(card.left() + 15, card.bottom() - 12 - 35, card.width() - 30, 35);
}

void MesaCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect card = card_rect(option.rect);
    const QRect button = button_rect(option.rect);
    paint_card(p, card, option.state & QStyle::State_MouseOver);
    const QString estado = index.data(MesaTableModel::EstadoRole).toString();
    const MesaStateStyle style = mesa_state_style(estado);

    QRectF badge(card.left() + 10, card.top() + 12, card.width() - 20, 25);
    QPainterPath bp;
    bp.addRoundedRect(badge, 12, 12);
    p->fillPath(bp, QColor(style.badge_color));
    p->setFont(Theme::font(10, true));
    p->setPen(Qt::white);
    p->drawText(badge, Qt::AlignCenter, estado.toUpper());

    const int w = card.width() - 20;
    const int x = card.left() + 10;
    p->setFont(Theme::font(12));
    p->setPen(QColor(Theme::TEXT_SECONDARY));
    p->drawText(QRect(x, card.top() + 44, w, 18), Qt::AlignCenter, "MESA");
    QFont big = Theme::font(32, true);
    p->setFont(big);
    p->setPen(QColor(Theme::PRIMARY));
    QFontMetrics bfm(big);
    p->drawText(QRect(x, card.top() + 60, w, 44), Qt::AlignCenter,
                bfm.elidedText(index.data(MesaTableModel::NumeroRole).toString(), Qt::ElideRight, w));

    const QVariant reserva = index.data(MesaTableModel::ReservaRole);
    if (estado == "reservada" && reserva.isValid() && !reserva.toString().isEmpty()) {
        p->setFont(Theme::font(10));
        p->setPen(QColor(Theme::DANGER));
        p->drawText(QRect(x, card.top() + 106, w, 16), Qt::AlignCenter, "A nombre de:");
        QFont f = Theme::font(13, true);
        p->setFont(f);
        p->setPen(QColor(Theme::PRIMARY));
        p->drawText(QRect(x, card.top() + 121, w, 20), Qt::AlignCenter,
                    QFontMetrics(f).elidedText(reserva.toString(), Qt::ElideRight, w));
    } else {
        QFont f = Theme::font(12, false, true);
        p->setFont(f);
        p->setPen(QColor(Theme::TEXT_MUTED));
        p->drawText(QRect(x, card.top() + 112, w, 20), Qt::AlignCenter,
                    QFontMetrics(f).elidedText(index.data(MesaTableModel::UbicacionRole).toString(), Qt::ElideRight, w));
    }
    paint_button(p, button, style.button_color, style.button_text, 11, pointer_in(option, button));
    p->restore();
}

QSize MesaCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {board_cell_width(option, 200 + GAP), CARD_HEIGHT + GAP};
}

// ---------------------------------------------------------------- orders

QRect OrderCardDelegate::button_rect(const QRect& item) {
    QRect card = item.adjusted(GAP / 2, GAP / 2, -GAP / 2, -GAP / 2);
    return QRect(card.left() + 10, card.bottom() - 10 - BUTTON_HEIGHT, card.width() - 20, BUTTON_HEIGHT);
}

void OrderCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect card = option.rect.adjusted(GAP / 2, GAP / 2, -GAP / 2, -GAP / 2);
    paint_card(p, card, option.state & QStyle::State_MouseOver);

    // The header strip, rounded only at the top.
    QPainterPath strip;
    strip.addRoundedRect(QRectF(card.left(), card.top(), card.width(), 30), Theme::CORNER_RADIUS, Theme::CORNER_RADIUS);
    QPainterPath lower;
    lower.addRect(QRectF(card.left(), card.top() + 15, card.width(), 15));
    p->fillPath(strip.united(lower), QColor(Theme::PRIMARY));
    p->setFont(Theme::font(12, true));
    p->setPen(Qt::white);
    p->drawText(QRect(card.left() + 12, card.top(), card.width() - 24, 30), Qt::AlignVCenter | Qt::AlignLeft,
                index.data(OrderBoardModel::TitleRole).toString());
    p->setFont(Theme::font(11, true));
    p->drawText(QRect(card.left() + 12, card.top(), card.width() - 24, 30), Qt::AlignVCenter | Qt::AlignRight,
                index.data(OrderBoardModel::WaitRole).toString());

    const int x = card.left() + 12, w = card.width() - 24;
    int y = card.top() + 38;
    p->setFont(Theme::font(18, true));
    p->setPen(QColor(Theme::TEXT_PRIMARY));
    p->drawText(QRect(x, y, w, 26), Qt::AlignVCenter | Qt::AlignLeft, index.data(OrderBoardModel::MesaRole).toString());
    y += 26;
    p->setFont(Theme::font(11));
    p->setPen(QColor(Theme::TEXT_MUTED));
    p->drawText(QRect(x, y, w, 18), Qt::AlignVCenter | Qt::AlignLeft,
                index.data(OrderBoardModel::UbicacionRole).toString());
    y += 18;
    p->setFont(Theme::font(10));
    p->setPen(QColor(Theme::TEXT_SECONDARY));
    p->drawText(QRect(x, y, w, 18), Qt::AlignVCenter | Qt::AlignLeft, index.data(OrderBoardModel::MeseroRole).toString());
    y += 22;
    QFont lf = Theme::font(11);
    p->setFont(lf);
    p->setPen(QColor(Theme::TEXT_PRIMARY));
    QFontMetrics fm(lf);
    for (const QString& line : index.data(OrderBoardModel::LinesRole).toStringList()) {
        p->drawText(QRect(x, y, w, 18), Qt::AlignVCenter | Qt::AlignLeft, fm.elidedText(line, Qt::ElideRight, w));
        y += 18;
    }
    const QRect button = button_rect(option.rect);
    paint_button(p, button, button_color_, button_text_, 11, pointer_in(option, button));
    p->restore();
}

QSize OrderCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int lines = static_cast<int>(index.data(OrderBoardModel::LinesRole).toStringList().size());
    const int height = 38 + 26 + 18 + 22 + 18 * lines + 10 + BUTTON_HEIGHT + 10 + GAP;
    return {board_cell_width(option, 300), height};
}

// ---------------------------------------------------------------- product selector

QRect SelectorProductDelegate::button_rect(const QRect& item) {
    return QRect(item.right() - 12 - 80, item.top() + (item.height() - 30) / 2, 80, 30);
}

void SelectorProductDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    if (option.state & QStyle::State_MouseOver) p->fillRect(r, QColor(Theme::BG_ACCENT));
    p->setPen(QColor(Theme::BORDER));
    p->drawLine(r.left() + 8, r.bottom(), r.right() - 8, r.bottom());
    const QRect button = button_rect(r);
    const int x = r.left() + 12, w = button.left() - 12 - x;
    QFont nf = Theme::font(12, true);
    p->setFont(nf);
    p->setPen(QColor(Theme::TEXT_PRIMARY));
    p->drawText(QRect(x, r.top() + 8, w, 22), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(nf).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, w));
    const QString code = index.data(ProductGridModel::CodeTextRole).toString();
    QString detail = (code.isEmpty() ? QString() : QString::fromUtf8("Cód. ") + code + " | ") +
                     index.data(ProductGridModel::StockTextRole).toString() + " " +
                     index.data(ProductGridModel::UnitRole).toString() + " | " +
                     index.data(ProductGridModel::PriceTextRole).toString();
    QFont df = Theme::font(11);
    p->setFont(df);
    p->setPen(QColor(Theme::TEXT_SECONDARY));
    p->drawText(QRect(x, r.top() + 30, w, 20), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(df).elidedText(detail, Qt::ElideRight, w));
    paint_button(p, button, pointer_in(option, button) ? Theme::SUCCESS_HOVER : Theme::SUCCESS, "+ AÑADIR", 11, false);
    p->restore();
}

QSize SelectorProductDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {board_cell_width(option, 500), ROW_HEIGHT};
}

}  // namespace vendara::ui
