#pragma once
#include <string>
#include <string_view>

namespace vendara {

// A payment method is a cash method when its name contains "Efectivo", whatever the letter case
// and accents ("Efectivo Divisa", "efectivo (zelle)", "EFECTÍVO"). The one rule for what moves the
// drawer's cash: sales, voids, payments on account and the closure all ask it.
bool is_cash_method(std::string_view metodo_nombre);

}  // namespace vendara
