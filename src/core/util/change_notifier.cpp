#include "util/change_notifier.h"

#include <algorithm>

namespace vendara {

void ChangeNotifier::subscribe(ChangeListener* listener) {
    if (!listener) return;
    std::lock_guard lock(mutex_);
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) listeners_.push_back(listener);
}

void ChangeNotifier::unsubscribe(ChangeListener* listener) {
    std::lock_guard lock(mutex_);
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void ChangeNotifier::notify(const StoreChange& change) const {
    std::lock_guard lock(mutex_);
    // A copy: a listener that unsubscribes during its notice does not disturb the walk.
    const std::vector<ChangeListener*> listeners = listeners_;
    for (ChangeListener* l : listeners) {
        if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) continue;
        try {
            l->store_changed(change);
        } catch (...) {
            // A listener's fault is its own: the write stands and the others are still told.
        }
    }
}

}  // namespace vendara
