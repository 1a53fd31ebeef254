#include "modules/pos/client_picker.h"

#if __has_include("modules/clients/credit_sale_modal.h")
#include "modules/clients/credit_sale_modal.h"
#define VENDARA_HAS_CREDIT_SALE_MODAL 1
#endif

namespace vendara::ui {

ClientPicker default_client_picker() {
#ifdef VENDARA_HAS_CREDIT_SALE_MODAL
    return [](QWidget* over, DatabaseManager& db, ClientChosen on_chosen) {
        CreditSaleModal::open_modal(over, db, std::move(on_chosen));
    };
#else
    return {};
#endif
}

}  // namespace vendara::ui
