#pragma once
#include <string>
#include <utility>

namespace vendara {

// Outcome of a write: ok plus a Spanish sentence or the engine's text (or a new key).
struct Result {
    bool ok = false;
    std::string message;
    static Result success(std::string m) { return {true, std::move(m)}; }
    static Result failure(std::string m) { return {false, std::move(m)}; }
};

}  // namespace vendara
