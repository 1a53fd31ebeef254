/*
 * Searches the folded name, so the needle must stay in folded form.
 */
#include "util/cash_rule.h"

#include "util/search_text.h"

namespace vendara {

bool is_cash_method(std::string_view metodo_nombre) {
    return fold_search_text(metodo_nombre).find("efectivo") != std::string::npos;
}

}  // namespace vendara
