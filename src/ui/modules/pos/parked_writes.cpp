// When the terminal's parked copies reach the store: changes are coalesced by the open sales'
// ParkWriter, and this timer writes them at the end of their window; leaving the terminal's
// sight writes at once.
#include <QHideEvent>
#include <QTimer>
#include <algorithm>

#include "modules/pos/pos_module.h"

namespace vendara::ui {

void POSModule::schedule_parked_write() {
    if (!park_timer_) {
        park_timer_ = new QTimer(this);
        park_timer_->setSingleShot(true);
        connect(park_timer_, &QTimer::timeout, this, [this] {
            if (sales_.write_parked_if_due()) schedule_parked_write();
        });
    }
    if (park_timer_->isActive() || !sales_.write_parked_if_due()) return;
    // Never a busy loop: a clock that stands still is looked at again a moment later.
    const auto wait = std::max<std::chrono::milliseconds>(sales_.parked_due_in(), std::chrono::milliseconds(250));
    park_timer_->start(static_cast<int>(wait.count()));
}

void POSModule::flush_parked_sales() {
    sales_.flush_parked();
    if (park_timer_) park_timer_->stop();
}

void POSModule::hideEvent(QHideEvent* event) {
    flush_parked_sales();
    QFrame::hideEvent(event);
}

}  // namespace vendara::ui
