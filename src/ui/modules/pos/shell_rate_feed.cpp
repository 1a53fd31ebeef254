#include "modules/pos/shell_rate_feed.h"

#include "shell/shell_services.h"

namespace vendara::ui {

ShellRateFeed::ShellRateFeed(ShellServices* shell, const void* owner, TasaObservers::Callback on_change)
    : shell_(shell) {
    if (!shell_) return;
    // QObject::destroyed is emitted before the anchor's children are deleted, so a view that
    // lives inside the shell's window is told before its own destructor runs.
    if (QObject* anchor = shell_->lifetime_anchor())
        connect(anchor, &QObject::destroyed, this, [this] {
            shell_ = nullptr;
            token_ = 0;
        });
    token_ = shell_->subscribe_to_tasa(std::move(on_change), owner);
}

ShellRateFeed::~ShellRateFeed() {
    if (shell_ && token_) shell_->unsubscribe_from_tasa(token_);
}

}  // namespace vendara::ui
