#pragma once
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

#include "support/scheduler.h"

namespace vendara::test {

// A timer queue on a virtual clock: nothing runs until the test advances the time.
class ManualScheduler : public vendara::ui::Scheduler {
public:
    void after(int ms, QObject* context, std::function<void()> fn) override;
    // Moves the clock forward by `ms`, running every step that falls due, in order of due time
    // (then of scheduling). Steps scheduled meanwhile run too when they fall inside the window.
    void advance(int ms);
    long long now() const { return now_; }
    size_t pending() const { return tasks_.size(); }
    // The delays asked for, in order of scheduling.
    std::vector<int> requested_delays;

private:
    struct Task {
        long long due;
        long long seq;
        QPointer<QObject> context;
        bool had_context;
        std::function<void()> fn;
    };
    std::vector<Task> tasks_;
    long long now_ = 0;
    long long seq_ = 0;
};

}  // namespace vendara::test
