#pragma once
#include <QObject>
#include <functional>
#include <memory>
#include <mutex>

namespace vendara::ui {

// How a background thread hands work to the GUI thread. The thread keeps a shared_ptr to this
// object, never a pointer to a widget: once the owner detaches (in its destructor), further posts
// are dropped, and work already queued dies with the context object.
class GuiPost {
public:
    explicit GuiPost(QObject* context) : context_(context) {}
    // Queues `fn` to run on the context's thread (any thread may call this).
    void post(std::function<void()> fn);
    // Called by the owner before it goes; waits for a post in progress.
    void detach();

private:
    std::mutex mutex_;
    QObject* context_;
};

}  // namespace vendara::ui
