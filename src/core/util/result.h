#pragma once
#include <string>
#include <utility>

namespace vendara {

// Outcome of a write: ok plus a Spanish sentence or the engine's text.
struct Result {
    bool ok = false;
    std::string message;
    static Result success(std::string m) { return {true, std::move(m)}; }
    static Result failure(std::string m) { return {false, std::move(m)}; }
};

// Outcome of a write that makes something the caller needs next (a new sale's code): the
// sentence for the operator stays in `message`, the thing itself travels in `value`, which
// holds its default when the write failed.
template <typename T>
struct ResultOf : Result {
    T value{};
    static ResultOf success(T v, std::string m) {
        ResultOf r;
        r.ok = true;
        r.message = std::move(m);
        r.value = std::move(v);
        return r;
    }
    static ResultOf failure(std::string m) {
        ResultOf r;
        r.message = std::move(m);
        return r;
    }
};

}  // namespace vendara
