#pragma once
#include <QFrame>

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

class ClientManager;

// The clients view: the client list in management mode.
class ClientsModule : public QFrame {
    Q_OBJECT
public:
    ClientsModule(QWidget* parent, DatabaseManager& db);
    ClientManager* manager() const { return manager_; }

private:
    ClientManager* manager_;
};

}  // namespace vendara::ui
