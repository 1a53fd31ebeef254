/*
 * Makes one checkable button per value inside an exclusive group, using the value's index as the
 * button's id. That index links both directions: the checked id is looked up in values_ to read
 * the selection, and a value's index finds its button. The first value starts selected.
 */
#include "widgets/segmented_button.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

#include "theme/theme.h"

namespace vendara::ui {

SegmentedButton::SegmentedButton(const QStringList& values, QWidget* parent)
    : QFrame(parent), values_(values), group_(new QButtonGroup(this)) {
    Theme::set_role(this, "card", "segmented");
    group_->setExclusive(true);
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(3, 3, 3, 3);
    lay->setSpacing(2);
    for (int i = 0; i < values_.size(); ++i) {
        auto* b = new QPushButton(values_[i], this);
        b->setCheckable(true);
        b->setFont(Theme::font(13, true));
        b->setCursor(Qt::PointingHandCursor);
        Theme::set_role(b, "btn", "segment");
        group_->addButton(b, i);
        lay->addWidget(b);
    }
    if (!values_.isEmpty()) group_->button(0)->setChecked(true);
    // idClicked comes from clicks and not from setChecked(), which is what keeps set_value()
    // silent.
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) { emit clicked(values_.value(id)); });
}

// With no values checkedId() is -1, and the lookup gives an empty string.
QString SegmentedButton::value() const { return values_.value(group_->checkedId()); }

void SegmentedButton::set_value(const QString& v) {
    int i = values_.indexOf(v);
    if (i >= 0) group_->button(i)->setChecked(true);
}

QPushButton* SegmentedButton::segment(const QString& v) const {
    int i = values_.indexOf(v);
    return i >= 0 ? qobject_cast<QPushButton*>(group_->button(i)) : nullptr;
}

}  // namespace vendara::ui
