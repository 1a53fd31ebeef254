/*
 * Queues work to the context object's thread, with one mutex ordering posts against the detach
 * that clears the context.
 */
#include "support/gui_post.h"

namespace vendara::ui {

void GuiPost::post(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!context_) return;
    QMetaObject::invokeMethod(context_, std::move(fn), Qt::QueuedConnection);
}

void GuiPost::detach() {
    std::lock_guard<std::mutex> lock(mutex_);
    context_ = nullptr;
}

}  // namespace vendara::ui
