#pragma once
#include <string>
#include <string_view>

namespace vendara {

// The text lower-cased with the accents of Latin letters taken off ("Bolívares" -> "bolivares"),
// so that names typed by different people compare alike.
std::string fold_text(std::string_view utf8);

// A payment method is a cash method when its name contains "Efectivo", whatever the letter case
// and accents ("Efectivo Divisa", "efectivo (zelle)", "EFECTÍVO"). The one rule for what moves the
// drawer's cash: sales, voids, payments on account and the closure all ask it.
bool is_cash_method(std::string_view metodo_nombre);

}  // namespace vendara
