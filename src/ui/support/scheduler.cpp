/*
 * Runs delayed calls on Qt's single-shot timer and makes a new scheduler for each request.
 */
#include "support/scheduler.h"

#include <QTimer>

namespace vendara::ui {

void QtScheduler::after(int ms, QObject* context, std::function<void()> fn) {
    QTimer::singleShot(ms, context, std::move(fn));
}

std::shared_ptr<Scheduler> default_scheduler() { return std::make_shared<QtScheduler>(); }

}  // namespace vendara::ui
