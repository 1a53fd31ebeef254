#pragma once
#include <QWidget>
#include <functional>

#include "records/client.h"

namespace vendara {
class DatabaseManager;
}

namespace vendara::ui {

// How the terminal lets the operator choose the client of a sale: it opens a window over `over`
// and returns at once; `on_chosen` runs with the confirmed client's row, and never when the window
// is closed without a choice.
using ClientChosen = std::function<void(const ClientListRow&)>;
using ClientPicker = std::function<void(QWidget* over, DatabaseManager& db, ClientChosen on_chosen)>;

// The program's picker: the credit-sale modal of the clients module.
ClientPicker default_client_picker();

}  // namespace vendara::ui
