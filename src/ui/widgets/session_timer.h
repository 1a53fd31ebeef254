#pragma once
#include <QFrame>
#include <chrono>
#include <optional>

class QLabel;
class QTimer;

namespace vendara::ui {

// "En línea: hh:mm:ss" since `start_time` (default: now), read from the process clock once a
// second. Hours run past 24 and 99 without wrapping.
class SessionTimer : public QFrame {
    Q_OBJECT
public:
    explicit SessionTimer(QWidget* master,
                          std::optional<std::chrono::system_clock::time_point> start_time = std::nullopt);
    // Whole seconds as hh:mm:ss (each part at least two digits; negative counts as 0).
    static QString format_elapsed(long long seconds);
    QString text() const;
    // One tick of the clock: recomputes the text from now.
    void tick();

private:
    std::chrono::system_clock::time_point start_;
    QLabel* prefix_;
    QLabel* time_;
    QTimer* timer_;
};

}  // namespace vendara::ui
