#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace vendara {

// What kind of engine fault a DbError reports, as far as the operator needs to tell them apart.
// Other: a store's own refusal, or an engine error with nothing particular to say to a cashier.
enum class DbFault {
    Other,
    CannotConnect,   // MySQL client 2002/2003/2005: no server at that address
    LostConnection,  // MySQL client 2006/2013/2055: the connection dropped mid-statement
    ClientSide,      // any other MySQL client-side error (2000-2999)
    DiskFull,        // SQLITE_FULL
    ReadOnly,        // SQLITE_READONLY and its extended codes
    Busy,            // SQLITE_BUSY / SQLITE_LOCKED after the busy wait
    Conflict,        // MySQL 1213 (deadlock, Galera certification) / 1047 (cluster node not ready)
};

// A failed read that the caller is meant to see (a store that "lets the failure through"), or an
// engine's failure. what() is the engine's own text (for the log); kind() and code() say what it
// was, so that the operator can be told it in words (db/fault.h).
class DbError : public std::runtime_error {
public:
    explicit DbError(const std::string& what, DbFault kind = DbFault::Other, int code = 0)
        : std::runtime_error(what), kind_(kind), code_(code) {}
    explicit DbError(const char* what) : DbError(std::string(what)) {}
    DbFault kind() const { return kind_; }
    // The engine's error number (mysql_errno, or SQLite's extended result code); 0 when none.
    int code() const { return code_; }

private:
    DbFault kind_;
    int code_;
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
