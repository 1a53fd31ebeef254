#pragma once
#include <QFrame>
#include <QString>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

namespace vendara::ui {

// A short message in the bottom-right corner of the window the operator is looking at: the
// window that holds the widget that asked for it (the terminal's own window, a module window, a
// dialog, the main window), not the main window hidden behind it. It disappears by itself after `duration` ms; several toasts lie on top of each
// other, the newest above.
class ToastNotification : public QFrame {
    Q_OBJECT
public:
    ToastNotification(QWidget* master, const QString& message, const QString& type = "info", int duration = 4000);
    QString message() const;
    // Goes now, as when its time is up; the window's other toasts close up.
    void dismiss();
    // A button beside the message ("Abrir carpeta"): the toast then takes clicks and stays 8 s.
    QPushButton* add_action(const QString& text, std::function<void()> action);
    QPushButton* action_button() const { return action_; }
    const QString& type() const { return type_; }

    // Border, background and text colours of a toast type ("info" for any unknown type).
    struct Colors {
        QString border, background, text;
    };
    static Colors colors_for(const QString& type);
    // The window the toast is placed on (see above).
    static QWidget* window_for(QWidget* w);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    QLabel* label_;
    QString type_;
    QTimer* timer_ = nullptr;
    QPushButton* action_ = nullptr;
};

ToastNotification* show_toast(QWidget* master, const QString& message, const QString& type = "info");

}  // namespace vendara::ui
