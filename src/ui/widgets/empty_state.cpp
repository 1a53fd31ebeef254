/*
 * Builds the centred placeholder for a list with nothing in it: an optional icon, a bold title and
 * a wrapping subtitle. Equal stretches above and below keep the group in the vertical middle at
 * any height. Everything is set up in the constructor, and the labels are children of the frame,
 * so they go with it.
 */
#include "widgets/empty_state.h"

#include <QLabel>
#include <QVBoxLayout>

#include "theme/icon_factory.h"
#include "theme/theme.h"

namespace vendara::ui {

EmptyState::EmptyState(QWidget* master, const QString& title, const QString& subtitle, const QString& icon_name,
                       const IconFactory* icon_factory)
    : QFrame(master) {
    Theme::set_role(this, "card", "transparent");
    auto* lay = new QVBoxLayout(this);
    lay->addStretch(1);
    if (icon_factory) {
        QPixmap pm = icon_factory->pixmap(icon_name, 64, Theme::TEXT_MUTED);
        // A null pixmap is treated like a missing factory: no label is made and icon_label()
        // returns null.
        if (!pm.isNull()) {
            icon_ = new QLabel(this);
            icon_->setPixmap(pm);
            icon_->setAlignment(Qt::AlignCenter);
            lay->addWidget(icon_);
        }
    }
    title_ = new QLabel(title, this);
    title_->setFont(Theme::font(18, true));
    title_->setAlignment(Qt::AlignCenter);
    Theme::set_role(title_, "tone", "text");
    lay->addWidget(title_);
    lay->addSpacing(5);
    subtitle_ = new QLabel(subtitle, this);
    subtitle_->setFont(Theme::font(13));
    subtitle_->setAlignment(Qt::AlignCenter);
    subtitle_->setWordWrap(true);
    Theme::set_role(subtitle_, "tone", "secondary");
    lay->addWidget(subtitle_);
    lay->addStretch(1);
}

}  // namespace vendara::ui
