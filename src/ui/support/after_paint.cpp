#include "support/after_paint.h"

#include <QEvent>
#include <QTimer>

namespace vendara::ui {

namespace {
// Watches one widget's paint events; the first one (or the fallback) runs the work once, on the
// next turn of the event loop so that the frame itself is finished first.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* w, std::function<void()> work, int fallback_ms) : QObject(w), work_(std::move(work)) {
        w->installEventFilter(this);
        QTimer::singleShot(fallback_ms, this, [this] { fire(); });
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) QTimer::singleShot(0, this, [this] { fire(); });
        return false;
    }

private:
    void fire() {
        if (!work_) return;
        auto work = std::move(work_);
        work_ = nullptr;
        deleteLater();
        work();
    }
    std::function<void()> work_;
};
}  // namespace

void after_next_paint(QWidget* w, std::function<void()> work, int fallback_ms) {
    if (!w) {
        work();
        return;
    }
    new PaintWatch(w, std::move(work), fallback_ms);
}

}  // namespace vendara::ui
