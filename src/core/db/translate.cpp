#include "db/translate.h"

#include <regex>
#include <unordered_map>

#include "db/transaction.h"
#include "util/strings.h"

namespace vendara {

std::string translate_statement(std::string_view query, std::string_view engine) {
    std::string q(query);
    if (q.empty()) return q;
    if (auto begin = engine_begin_statement(q, engine)) return *begin;
    if (engine == "sqlite") {
        // An argument holds neither a comma nor a closing parenthesis; blanks after commas go.
        static const std::regex concat3(R"(CONCAT\(([^,)]+),\s*([^,)]+),\s*([^,)]+)\))", std::regex::icase);
        static const std::regex concat2(R"(CONCAT\(([^,)]+),\s*([^,)]+)\))", std::regex::icase);
        if (to_upper(q).find("CONCAT(") != std::string::npos) {
            q = std::regex_replace(q, concat3, "$1 || $2 || $3");
            q = std::regex_replace(q, concat2, "$1 || $2");
        }
        q = replace_all(q, "%s", "?");
    } else if (engine == "mysql") {
        q = replace_all(q, "?", "%s");
    }
    return q;
}

const std::string& translate_cached(std::string_view query, std::string_view engine) {
    // One cache per thread, so no lock; statements are few and written once in the stores,
    // but text built from data could grow it without end, so a full cache starts again.
    struct Cache {
        std::unordered_map<std::string, std::string> sqlite, mysql, other;
    };
    thread_local Cache cache;
    auto& map = engine == "sqlite" ? cache.sqlite : engine == "mysql" ? cache.mysql : cache.other;
    std::string key(query);
    auto it = map.find(key);
    if (it != map.end()) return it->second;
    if (map.size() >= 2000) map.clear();
    return map.emplace(std::move(key), translate_statement(query, engine)).first->second;
}

}  // namespace vendara
