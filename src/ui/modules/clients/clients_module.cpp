/*
 * Places a ClientManager in Management mode inside a styled page with 20 px margins; searching,
 * editing and deleting all happen in that widget, which this one owns.
 */
#include "modules/clients/clients_module.h"

#include <QVBoxLayout>

#include "modules/clients/client_manager.h"
#include "theme/theme.h"

namespace vendara::ui {

ClientsModule::ClientsModule(QWidget* parent, DatabaseManager& db) : QFrame(parent) {
    Theme::set_role(this, "card", "page");
    setAttribute(Qt::WA_StyledBackground);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(20, 20, 20, 20);
    manager_ = new ClientManager(this, db, ClientManager::Mode::Management);
    v->addWidget(manager_);
}

}  // namespace vendara::ui
