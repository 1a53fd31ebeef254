#include "support/store_changes.h"

namespace vendara::ui {

StoreChanges::StoreChanges(ChangeNotifier& notifier, QObject* parent) : QObject(parent), notifier_(notifier) {
    qRegisterMetaType<vendara::StoreChange>();
    notifier_.subscribe(this);
}

StoreChanges::~StoreChanges() {
    // Waits for a notice in progress on another thread; one already queued dies with this object.
    notifier_.unsubscribe(this);
}

void StoreChanges::store_changed(const StoreChange& change) {
    // Queued even on the GUI thread: the view reads again after the writer's call has returned.
    QMetaObject::invokeMethod(this, [this, change] { emit changed(change); }, Qt::QueuedConnection);
}

}  // namespace vendara::ui
