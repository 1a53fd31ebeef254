/*
 * Reads an SQL value as the type the caller asks for, whichever one it holds, and finds a row's
 * cells by pairing its column list with its values by position, so set() has to extend both
 * together.
 */
#include "db/value.h"

#include <cstdlib>

#include "util/pynum.h"

namespace vendara {

int64_t Value::as_int() const {
    if (auto p = std::get_if<int64_t>(&v_)) return *p;
    if (auto p = std::get_if<double>(&v_)) return static_cast<int64_t>(*p);
    // Parsing stops at the first character that does not fit: "12.7" gives 12 and "abc" gives 0.
    if (auto p = std::get_if<std::string>(&v_)) return std::strtoll(p->c_str(), nullptr, 10);
    return 0;
}

double Value::as_double() const {
    if (auto p = std::get_if<double>(&v_)) return *p;
    if (auto p = std::get_if<int64_t>(&v_)) return static_cast<double>(*p);
    if (auto p = std::get_if<std::string>(&v_)) return std::strtod(p->c_str(), nullptr);
    return 0.0;
}

std::string Value::as_text() const {
    if (auto p = std::get_if<std::string>(&v_)) return *p;
    if (auto p = std::get_if<int64_t>(&v_)) return std::to_string(*p);
    if (auto p = std::get_if<double>(&v_)) return pynum(*p);
    return "";
}

const Value* Row::find(std::string_view name) const {
    if (!columns_) return nullptr;
    // With duplicate column names the first one wins; a name beyond the last value counts as
    // absent.
    for (size_t i = 0; i < columns_->size() && i < values_.size(); ++i)
        if ((*columns_)[i] == name) return &values_[i];
    return nullptr;
}

const Value& Row::operator[](std::string_view name) const {
    if (const Value* v = find(name)) return *v;
    throw std::out_of_range("columna desconocida: " + std::string(name));
}

const std::vector<std::string>& Row::columns() const {
    static const std::vector<std::string> none;
    return columns_ ? *columns_ : none;
}

void Row::set(const std::string& name, Value v) {
    // Other rows may share this list, so the change goes into a copy and their columns stay as
    // they were.
    auto cols = columns_ ? std::make_shared<std::vector<std::string>>(*columns_)
                         : std::make_shared<std::vector<std::string>>();
    for (size_t i = 0; i < cols->size(); ++i) {
        if ((*cols)[i] == name) {
            values_[i] = std::move(v);
            columns_ = cols;
            return;
        }
    }
    cols->push_back(name);
    values_.push_back(std::move(v));
    columns_ = cols;
}

}  // namespace vendara
