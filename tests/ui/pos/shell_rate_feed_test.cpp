// The terminal's rate subscription against a shell that may go first: it follows the shell's
// rates while both live, leaves when it goes, and asks nothing of a shell being torn down.
#include <QWidget>
#include <QtTest>
#include <memory>
#include <stdexcept>
#include <vector>

#include "modules/pos/shell_rate_feed.h"
#include "rates/tasa_observers.h"
#include "shell/shell_services.h"
#include "ui/support/shell_env.h"

using vendara::TasaObservers;
using vendara::ui::ShellRateFeed;
using vendara::ui::ShellServices;

namespace {

// What a shell's rate side does, with the calls counted; everything else is out of bounds here.
class RateShell : public ShellServices {
public:
    explicit RateShell(QObject* anchor) : anchor_(anchor) {}

    vendara::DatabaseManager& db() override { throw std::logic_error("db"); }
    vendara::AuthSystem& auth() override { throw std::logic_error("auth"); }
    vendara::PrintService& printer() override { throw std::logic_error("printer"); }
    vendara::AppContext& context() override { throw std::logic_error("context"); }
    std::shared_ptr<vendara::AppContext> context_ptr() const override { return nullptr; }
    double tasa_val() const override { return 36.5; }
    double usdt_val() const override { return 40.0; }
    double euro_val() const override { return 39.0; }
    TasaObservers::Token subscribe_to_tasa(TasaObservers::Callback callback, const void* owner) override {
        ++subscribed;
        return observers.subscribe_to_tasa(std::move(callback), owner);
    }
    void unsubscribe_from_tasa(TasaObservers::Token token) override {
        ++unsubscribed;
        observers.unsubscribe_from_tasa(token);
    }
    void update_tasa_ui(const QString&) override {}
    void show_pos_with_order(const vendara::Value&, const vendara::Value&) override {}
    void open_view(const QString&) override {}
    void close_module_windows() override {}
    QWidget* dialog_parent() override { return nullptr; }
    QObject* lifetime_anchor() override { return anchor_; }
    void set_status(const QString&, const QString&) override {}
    void refresh_user() override {}
    void refresh_menu() override {}
    void setup_finished() override {}
    const vendara::ui::IconFactory& icons() const override { throw std::logic_error("icons"); }
    void check_for_updates_now(std::function<void()>) override {}
    void quit_app() override {}
    void end_process(int) override {}

    TasaObservers observers;
    int subscribed = 0;
    int unsubscribed = 0;

private:
    QObject* anchor_;
};

// A window that is its own shell and, unlike the program's, lets QWidget delete its views only
// after its own part (and its observer list) is gone: the order a careless shell would use.
class CarelessShellWindow : public QWidget, public RateShell {
public:
    CarelessShellWindow() : RateShell(this) {}
    ~CarelessShellWindow() override { *gone = true; }
    std::shared_ptr<bool> gone = std::make_shared<bool>(false);
};

// A view inside the window that holds a feed, as the terminal does.
class FeedView : public QWidget {
public:
    FeedView(QWidget* parent, ShellServices* shell, std::shared_ptr<bool> shell_gone, std::vector<double>* seen)
        : QWidget(parent), shell_gone_(std::move(shell_gone)) {
        feed_ = std::make_unique<ShellRateFeed>(shell, this, [seen](double bcv, double, double) { seen->push_back(bcv); });
    }
    ~FeedView() override {
        // The shell's own part is already destroyed here: the feed must know it.
        shell_seen_at_end = feed_->shell() != nullptr && *shell_gone_;
        feed_.reset();
    }
    static inline bool shell_seen_at_end = false;

private:
    std::shared_ptr<bool> shell_gone_;
    std::unique_ptr<ShellRateFeed> feed_;
};

}  // namespace

class ShellRateFeedTest : public QObject {
    Q_OBJECT
private slots:
    void follows_the_rates_and_leaves_with_the_view() {
        QObject anchor;
        RateShell shell(&anchor);
        std::vector<double> seen;
        {
            ShellRateFeed feed(&shell, this, [&](double bcv, double, double) { seen.push_back(bcv); });
            QCOMPARE(feed.shell(), &shell);
            QCOMPARE(shell.observers.size(), size_t(1));
            shell.observers.notify_tasa_change(37.0, 0, 0);
            QCOMPARE(seen, (std::vector<double>{37.0}));
        }
        QCOMPARE(shell.unsubscribed, 1);
        QCOMPARE(shell.observers.size(), size_t(0));
        shell.observers.notify_tasa_change(38.0, 0, 0);
        QCOMPARE(seen.size(), size_t(1));
    }

    void without_a_shell_nothing_is_subscribed() {
        ShellRateFeed feed(nullptr, this, [](double, double, double) { QFAIL("no shell, no rates"); });
        QVERIFY(feed.shell() == nullptr);
    }

    void a_shell_that_went_first_is_not_asked() {
        auto anchor = std::make_unique<QObject>();
        RateShell shell(anchor.get());
        auto feed = std::make_unique<ShellRateFeed>(&shell, this, [](double, double, double) {});
        QCOMPARE(shell.subscribed, 1);
        anchor.reset();
        QVERIFY(feed->shell() == nullptr);
        feed.reset();
        QCOMPARE(shell.unsubscribed, 0);
    }

    void a_view_torn_down_with_its_window_does_not_reach_back() {
        std::vector<double> seen;
        FeedView::shell_seen_at_end = true;
        auto* window = new CarelessShellWindow;
        std::shared_ptr<bool> gone = window->gone;
        new FeedView(window, window, gone, &seen);
        window->observers.notify_tasa_change(36.0, 0, 0);
        QCOMPARE(seen, (std::vector<double>{36.0}));
        // Deleting the window runs ~CarelessShellWindow (observers gone) before QWidget deletes
        // the view; a feed that still called the shell would call into a destroyed object.
        delete window;
        QVERIFY(*gone);
        QVERIFY(!FeedView::shell_seen_at_end);
    }
};

VENDARA_UI_TEST_MAIN(ShellRateFeedTest)

#include "shell_rate_feed_test.moc"
