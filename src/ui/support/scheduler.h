#pragma once
#include <QObject>
#include <functional>
#include <memory>

namespace vendara::ui {

// The GUI thread's timer queue: run `fn` on the GUI thread after `ms`, unless `context` is gone
// by then. The shell takes every delayed step through one of these so tests can drive the clock.
class Scheduler {
public:
    virtual ~Scheduler() = default;
    virtual void after(int ms, QObject* context, std::function<void()> fn) = 0;
};

// QTimer::singleShot.
class QtScheduler : public Scheduler {
public:
    void after(int ms, QObject* context, std::function<void()> fn) override;
};

std::shared_ptr<Scheduler> default_scheduler();

}  // namespace vendara::ui
