/*
 * Shows the time elapsed since a fixed start, refreshed by a one-second timer. Each tick subtracts
 * the start from the process clock's present time instead of counting ticks, so a late tick delays
 * the display but adds no drift. The label reads 00:00:00 until the first tick().
 */
#include "widgets/session_timer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

#include "theme/theme.h"
#include "util/clock.h"

namespace vendara::ui {

SessionTimer::SessionTimer(QWidget* master, std::optional<std::chrono::system_clock::time_point> start_time)
    : QFrame(master), start_(start_time.value_or(vendara::clock().now())) {
    Theme::set_role(this, "card", "transparent");
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    prefix_ = new QLabel("En línea: ", this);
    prefix_->setFont(Theme::font(12));
    Theme::set_role(prefix_, "tone", "muted");
    time_ = new QLabel("00:00:00", this);
    time_->setFont(Theme::font(12, true));
    Theme::set_role(time_, "tone", "success");
    lay->addWidget(prefix_);
    lay->addWidget(time_);
    // The timer is a child: it stops when the widget goes.
    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &SessionTimer::tick);
    timer_->start();
}

QString SessionTimer::format_elapsed(long long seconds) {
    // Reached when the start lies in the future or the clock has been set back.
    if (seconds < 0) seconds = 0;
    // For example, 3725 seconds splits into 1, 2 and 5 and reads 01:02:05.
    long long h = seconds / 3600, m = (seconds % 3600) / 60, s = seconds % 60;
    return QString("%1:%2:%3")
        .arg(h, 2, 10, QChar('0'))
        .arg(m, 2, 10, QChar('0'))
        .arg(s, 2, 10, QChar('0'));
}

QString SessionTimer::text() const { return time_->text(); }

void SessionTimer::tick() {
    auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(vendara::clock().now() - start_).count();
    time_->setText(format_elapsed(elapsed));
}

}  // namespace vendara::ui
