#include "db/translate.h"

#include <regex>

#include "util/strings.h"

namespace vendara {

std::string translate_statement(std::string_view query, std::string_view engine) {
    std::string q(query);
    if (q.empty()) return q;
    if (to_upper(trim(q)) == "BEGIN TRANSACTION") return engine == "mysql" ? "START TRANSACTION" : "BEGIN TRANSACTION";
    if (engine == "sqlite") {
        // An argument holds neither a comma nor a closing parenthesis; blanks after commas go.
        static const std::regex concat3(R"(CONCAT\(([^,)]+),\s*([^,)]+),\s*([^,)]+)\))", std::regex::icase);
        static const std::regex concat2(R"(CONCAT\(([^,)]+),\s*([^,)]+)\))", std::regex::icase);
        q = std::regex_replace(q, concat3, "$1 || $2 || $3");
        q = std::regex_replace(q, concat2, "$1 || $2");
        q = replace_all(q, "%s", "?");
    } else if (engine == "mysql") {
        q = replace_all(q, "?", "%s");
    }
    return q;
}

}  // namespace vendara
