#pragma once
#include <QWidget>
#include <chrono>
#include <optional>

class QFrame;
class QPushButton;

namespace vendara::ui {

class SessionTimer;

// A top-level window of its own for one view (terminal, inventory, receivables, bakery): a
// header strip with the user and the window's tag at the left and the session clock at the
// right, the view below. It is a child of the main window, so logging out closes it and a toast
// from its view shows in the main window.
class ModuleWindow : public QWidget {
    Q_OBJECT
public:
    ModuleWindow(QWidget* main_window, const QString& title, const QString& tag, const QString& nombre,
                 std::optional<std::chrono::system_clock::time_point> login_time);
    // Puts the view below the header; the window owns it.
    void set_view(QWidget* view);
    QWidget* view() const { return view_; }
    // "Volver": closes the window, back to the main window (Esc does the same).
    QPushButton* back_button() const { return back_; }
    const QString& tag() const { return tag_; }

signals:
    // The user closed the window; the shell destroys and forgets it.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    // An Esc no view took for itself closes the window.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString tag_;
    QWidget* view_ = nullptr;
    QPushButton* back_ = nullptr;
};

}  // namespace vendara::ui
