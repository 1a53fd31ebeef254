#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

namespace vendara {

// What a committed write changed, for the views that show it. The facade tells it after the
// commit, never before, so a listener that reads again sees the change.
enum class StoreChangeKind {
    Sale,              // a sale was stored (its session's cash, the day's figures, stock)
    SaleVoided,        // a sale was voided
    PaymentOnAccount,  // a payment on account was taken
    SessionOpened,
    SessionClosed,
    Configuration,     // a business setting
    Stock,             // stock or cost moved outside a sale: a purchase, an adjustment, a count
};

struct StoreChange {
    StoreChangeKind kind = StoreChangeKind::Sale;
    int64_t sesion_id = 0;   // the cash session whose figures moved; 0 when not known
    int64_t usuario_id = 0;  // the user whose session it is; 0 when not known
};

class ChangeListener {
public:
    virtual ~ChangeListener() = default;
    // Runs on the thread that committed, right after the commit: it must be quick and must not
    // write to the store (a view's adapter only queues the notice for its own thread).
    virtual void store_changed(const StoreChange& change) = 0;
};

// The listeners of one store. Any thread may subscribe, unsubscribe or notify.
class ChangeNotifier {
public:
    void subscribe(ChangeListener* listener);
    // Waits for a notice being delivered, so the listener may be destroyed right after.
    void unsubscribe(ChangeListener* listener);
    void notify(const StoreChange& change) const;

private:
    // Recursive, so a listener may unsubscribe from inside its own notice.
    mutable std::recursive_mutex mutex_;
    std::vector<ChangeListener*> listeners_;
};

}  // namespace vendara
