#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace vendara {

// A failed read that the caller is meant to see (a store that "lets the failure through").
class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One SQL value: null, integer, double or text.
class Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(int v) : v_(static_cast<int64_t>(v)) {}
    Value(long v) : v_(static_cast<int64_t>(v)) {}
    Value(long long v) : v_(static_cast<int64_t>(v)) {}
    Value(unsigned v) : v_(static_cast<int64_t>(v)) {}
    Value(bool v) : v_(static_cast<int64_t>(v ? 1 : 0)) {}
    Value(double v) : v_(v) {}
    Value(std::string v) : v_(std::move(v)) {}
    Value(const char* v) : v_(std::string(v)) {}
    template <class T>
    Value(const std::optional<T>& o) {
        if (o) *this = Value(*o);
    }

    bool is_null() const { return std::holds_alternative<std::monostate>(v_); }
    bool is_int() const { return std::holds_alternative<int64_t>(v_); }
    bool is_double() const { return std::holds_alternative<double>(v_); }
    bool is_text() const { return std::holds_alternative<std::string>(v_); }

    // Lenient conversions, as a row read by name is used: null gives 0 / 0.0 / "".
    int64_t as_int() const;
    double as_double() const;
    std::string as_text() const;  // doubles in their shortest round-trip form
    bool operator==(const Value& o) const { return v_ == o.v_; }

    const std::variant<std::monostate, int64_t, double, std::string>& raw() const { return v_; }

private:
    std::variant<std::monostate, int64_t, double, std::string> v_;
};

using Params = std::vector<Value>;

// A fetched row: values in the SELECT's order, also answered by column name or alias.
class Row {
public:
    Row() = default;
    Row(std::shared_ptr<const std::vector<std::string>> columns, std::vector<Value> values)
        : columns_(std::move(columns)), values_(std::move(values)) {}

    size_t size() const { return values_.size(); }
    bool empty() const { return values_.empty(); }
    const Value& operator[](size_t i) const { return values_.at(i); }
    // Throws std::out_of_range naming the column when the row has no such column.
    const Value& operator[](std::string_view name) const;
    const Value* find(std::string_view name) const;
    bool has(std::string_view name) const { return find(name) != nullptr; }
    const std::vector<std::string>& columns() const;
    const std::vector<Value>& values() const { return values_; }
    // For building rows by hand (caches, fallbacks).
    void set(const std::string& name, Value v);

private:
    std::shared_ptr<const std::vector<std::string>> columns_;
    std::vector<Value> values_;
};

using Rows = std::vector<Row>;

}  // namespace vendara
