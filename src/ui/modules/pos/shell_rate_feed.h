#pragma once
#include <QObject>

#include "rates/tasa_observers.h"

namespace vendara::ui {

class ShellServices;

// A view's subscription to the shell's rate changes, ended when the feed goes. The shell may go
// first (its window is torn down with the views still inside): the feed follows the shell's
// lifetime anchor, and from the moment that object starts to be destroyed the feed forgets the
// shell, so nothing is asked of a shell that is no longer there.
class ShellRateFeed : public QObject {
    Q_OBJECT
public:
    // Without a shell nothing is subscribed and shell() stays null.
    ShellRateFeed(ShellServices* shell, const void* owner, TasaObservers::Callback on_change);
    ~ShellRateFeed() override;

    // The shell while it lives; null without one or once it went.
    ShellServices* shell() const { return shell_; }

private:
    ShellServices* shell_ = nullptr;
    TasaObservers::Token token_ = 0;
};

}  // namespace vendara::ui
