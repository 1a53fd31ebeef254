#pragma once
#include <QObject>

#include "util/change_notifier.h"

Q_DECLARE_METATYPE(vendara::StoreChange)

namespace vendara::ui {

// The store's notices as a Qt signal: subscribed to a facade's notifier for its lifetime, it
// re-emits each committed change on its own (the GUI) thread, whatever thread committed, so a
// view connected to `changed` follows the store without polling.
class StoreChanges : public QObject, public ChangeListener {
    Q_OBJECT
public:
    StoreChanges(ChangeNotifier& notifier, QObject* parent = nullptr);
    ~StoreChanges() override;

    void store_changed(const StoreChange& change) override;

signals:
    void changed(const vendara::StoreChange& change);

private:
    ChangeNotifier& notifier_;
};

}  // namespace vendara::ui
