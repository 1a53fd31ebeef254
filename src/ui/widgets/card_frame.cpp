/*
 * Builds the card inside its dialog: an outer layout holds the frame, and an inner one stacks the
 * title and the form's rows.
 */
#include "widgets/card_frame.h"

#include <QLabel>
#include <QVBoxLayout>

#include "theme/theme.h"

namespace vendara::ui {

CardFrame::CardFrame(QWidget* dialog, const QString& title, int title_size, int title_gap) : QFrame(dialog) {
    // Installed on the dialog itself, which must not have a layout yet: Qt refuses a second one.
    auto* outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(20, 20, 20, 20);
    Theme::apply_card_style(this);
    outer->addWidget(this);
    body_ = new QVBoxLayout(this);
    body_->setContentsMargins(20, 20, 20, 20);
    body_->setSpacing(6);
    title_ = new QLabel(title, this);
    title_->setFont(Theme::font(title_size, true));
    Theme::set_role(title_, "tone", "primary");
    title_->setAlignment(Qt::AlignCenter);
    body_->addWidget(title_);
    body_->addSpacing(title_gap);
}

}  // namespace vendara::ui
