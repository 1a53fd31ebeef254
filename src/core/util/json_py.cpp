/*
 * Serialises a JSON tree to a single line of text by recursion. dump_py owns the output string;
 * dump appends to it according to the value's type and calls itself for array items and object
 * values, while escape_string writes both string values and object keys.
 */
#include "util/json_py.h"

#include <cstdio>

#include "util/pynum.h"
#include "util/strings.h"

namespace vendara {

namespace {

void escape_string(const std::string& s, std::string& out) {
    out += '"';
    for (char32_t cp : utf8_decode(s)) {
        switch (cp) {
            // continue moves on to the next character of the loop; a break would only leave the
            // switch and fall into the generic escaping below.
            case U'"': out += "\\\""; continue;
            case U'\\': out += "\\\\"; continue;
            case U'\n': out += "\\n"; continue;
            case U'\r': out += "\\r"; continue;
            case U'\t': out += "\\t"; continue;
            case U'\b': out += "\\b"; continue;
            case U'\f': out += "\\f"; continue;
            default: break;
        }
        char buf[16];
        if (cp < 0x20 || (cp >= 0x7F && cp < 0x10000)) {
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(cp));
            out += buf;
        } else if (cp >= 0x10000) {
            char32_t v = cp - 0x10000;
            std::snprintf(buf, sizeof buf, "\\u%04x\\u%04x", static_cast<unsigned>(0xD800 + (v >> 10)),
                          static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
            out += buf;
        } else {
            out += static_cast<char>(cp);
        }
    }
    out += '"';
}

void dump(const nlohmann::ordered_json& v, std::string& out) {
    switch (v.type()) {
        case nlohmann::json::value_t::null: out += "null"; break;
        case nlohmann::json::value_t::boolean: out += v.get<bool>() ? "true" : "false"; break;
        case nlohmann::json::value_t::number_integer: out += std::to_string(v.get<int64_t>()); break;
        // Kept apart from the signed case so that values above the int64_t maximum come out
        // intact.
        case nlohmann::json::value_t::number_unsigned: out += std::to_string(v.get<uint64_t>()); break;
        case nlohmann::json::value_t::number_float: {
            std::string t = pynum(v.get<double>());
            // JSON has no literal for these three, so a strict parser refuses text that holds
            // them.
            out += t == "nan" ? "NaN" : t == "inf" ? "Infinity" : t == "-inf" ? "-Infinity" : t;
            break;
        }
        case nlohmann::json::value_t::string: escape_string(v.get<std::string>(), out); break;
        case nlohmann::json::value_t::array: {
            out += '[';
            bool first = true;
            for (const auto& item : v) {
                if (!first) out += ", ";
                first = false;
                dump(item, out);
            }
            out += ']';
            break;
        }
        case nlohmann::json::value_t::object: {
            out += '{';
            bool first = true;
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (!first) out += ", ";
                first = false;
                escape_string(it.key(), out);
                out += ": ";
                dump(it.value(), out);
            }
            out += '}';
            break;
        }
        // Binary and discarded values have no JSON text of their own.
        default: out += "null"; break;
    }
}

}  // namespace

std::string dump_py(const nlohmann::ordered_json& value) {
    std::string out;
    dump(value, out);
    return out;
}

}  // namespace vendara
