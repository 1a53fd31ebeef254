#include "db/engine_config.h"

#include <charconv>

#include "db/value.h"
#include "util/strings.h"

namespace vendara {

namespace {
std::string text_of(const nlohmann::json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return "";
    return v.dump();
}
}  // namespace

EngineConfig normalize_engine_config(const nlohmann::json& section) {
    EngineConfig c;
    if (!section.is_object()) return c;
    auto str = [&](const char* k, std::string& dst) {
        if (section.contains(k) && !section[k].is_null()) dst = text_of(section[k]);
    };
    str("engine", c.engine);
    str("host", c.host);
    str("user", c.user);
    str("password", c.password);
    str("database", c.database);
    c.engine = to_lower(trim(c.engine));
    if (c.engine != "sqlite" && c.engine != "mysql") throw DbError("Motor de base de datos desconocido: " + c.engine);
    if (section.contains("port") && !section["port"].is_null()) {
        const auto& p = section["port"];
        if (p.is_number_integer()) {
            c.port = p.get<int>();
        } else {
            std::string t = trim(text_of(p));
            int v = 0;
            auto res = std::from_chars(t.data(), t.data() + t.size(), v);
            if (t.empty() || res.ec != std::errc() || res.ptr != t.data() + t.size())
                throw DbError("Puerto no válido: '" + t + "'");
            c.port = v;
        }
        if (c.port <= 0 || c.port > 65535) throw DbError("Puerto no válido: '" + std::to_string(c.port) + "'");
    }
    return c;
}

}  // namespace vendara
