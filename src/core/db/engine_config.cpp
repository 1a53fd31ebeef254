/*
 * Turns a JSON settings section into a checked EngineConfig: present, non-null keys replace the
 * defaults, then the engine name, the port and the server list are checked in that order. The port
 * must be settled before the list, because entries without their own port take it. Finally host
 * and port are overwritten with the first server's, so they agree with the list.
 */
#include "db/engine_config.h"

#include <algorithm>
#include <charconv>

#include "db/value.h"
#include "util/strings.h"

namespace vendara {

namespace {
// Values that are not strings become their JSON text, so a password written as the bare number
// 1234 still reads "1234".
std::string text_of(const nlohmann::json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return "";
    return v.dump();
}

int port_of(const std::string& text) {
    std::string t = trim(text);
    int v = 0;
    auto res = std::from_chars(t.data(), t.data() + t.size(), v);
    // The number must use up the whole trimmed text, so "3306x" is refused as well as "70000".
    if (t.empty() || res.ec != std::errc() || res.ptr != t.data() + t.size() || v <= 0 || v > 65535)
        throw DbError("Puerto no válido: '" + t + "'");
    return v;
}

// "caja-servidor-1:3306", "caja-servidor-2" (the section's port), "[::1]:3307".
ServerAddress server_of(const nlohmann::json& entry, int default_port) {
    if (!entry.is_string()) throw DbError("Servidor no válido en \"hosts\": " + entry.dump());
    std::string t = trim(entry.get<std::string>());
    ServerAddress a{t, default_port};
    if (!t.empty() && t.front() == '[') {
        size_t close = t.find(']');
        if (close == std::string::npos) throw DbError("Servidor no válido en \"hosts\": '" + t + "'");
        // For "[::1]:3307" the bracket closes at 4, so the host is "::1" and the port text starts
        // at 6.
        a.host = t.substr(1, close - 1);
        if (close + 1 < t.size()) {
            if (t[close + 1] != ':') throw DbError("Servidor no válido en \"hosts\": '" + t + "'");
            a.port = port_of(t.substr(close + 2));
        }
    } else if (size_t colon = t.rfind(':'); colon != std::string::npos && t.find(':') == colon) {
        // Only a single colon separates a port; a bare "::1" has two and stays whole, with the
        // default port.
        a.host = trim(t.substr(0, colon));
        a.port = port_of(t.substr(colon + 1));
    }
    // Catches "", "[]" and ":3306" alike.
    if (a.host.empty()) throw DbError("Servidor no válido en \"hosts\": '" + t + "'");
    return a;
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
            // A quoted "3306" is accepted here, while 3306.5 fails at the point.
            std::string t = trim(text_of(p));
            int v = 0;
            auto res = std::from_chars(t.data(), t.data() + t.size(), v);
            if (t.empty() || res.ec != std::errc() || res.ptr != t.data() + t.size())
                throw DbError("Puerto no válido: '" + t + "'");
            c.port = v;
        }
        if (c.port <= 0 || c.port > 65535) throw DbError("Puerto no válido: '" + std::to_string(c.port) + "'");
    }
    if (section.contains("hosts") && !section["hosts"].is_null()) {
        const auto& list = section["hosts"];
        if (!list.is_array()) throw DbError("\"hosts\" debe ser una lista de servidores");
        for (const auto& entry : list) {
            ServerAddress a = server_of(entry, c.port);
            // A repeated server keeps its first place; with port 3306, "b" and "b:3306" count as
            // one.
            if (std::find(c.hosts.begin(), c.hosts.end(), a) == c.hosts.end()) c.hosts.push_back(a);
        }
    }
    if (c.hosts.empty()) c.hosts.push_back({c.host, c.port});
    c.host = c.hosts.front().host;
    c.port = c.hosts.front().port;
    return c;
}

}  // namespace vendara
