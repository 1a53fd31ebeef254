#pragma once
#include <QIcon>
#include <QObject>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace vendara::ui {

// The tray icon with "Mostrar App" and "Salir Totalmente". Its actions arrive on the GUI
// thread; where the desktop has no tray, the icon is never shown and available() is false.
class Tray : public QObject {
    Q_OBJECT
public:
    explicit Tray(QObject* parent = nullptr);
    ~Tray() override;
    static bool available();
    void show();
    void hide();
    QAction* show_action() const { return show_; }
    QAction* quit_action() const { return quit_; }
    QSystemTrayIcon* icon() const { return icon_; }
    // The program's own icon (theme/app_icon.h).
    static QIcon image();

signals:
    void show_requested();
    void quit_requested();

private:
    QMenu* menu_;
    QAction* show_;
    QAction* quit_;
    QSystemTrayIcon* icon_;
};

}  // namespace vendara::ui
