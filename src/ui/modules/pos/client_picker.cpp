/*
 * Supplies the client picker as a stateless function that hands the window, database and callback
 * to CreditSaleModal.
 */
#include "modules/pos/client_picker.h"

#include "modules/clients/credit_sale_modal.h"

namespace vendara::ui {

ClientPicker default_client_picker() {
    return [](QWidget* over, DatabaseManager& db, ClientChosen on_chosen) {
        CreditSaleModal::open_modal(over, db, std::move(on_chosen));
    };
}

}  // namespace vendara::ui
