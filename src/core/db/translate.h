#pragma once
#include <string>
#include <string_view>

namespace vendara {

// Statements are written once with "%s" (or "?") placeholders and rewritten for the engine:
// the portable begin of a transaction becomes the engine's own (db/transaction.h); on SQLite CONCAT(a, b[, c])
// becomes a || b [|| c] and "%s" becomes "?"; on MySQL "?" becomes "%s". Purely textual.
std::string translate_statement(std::string_view query, std::string_view engine);
// The same, remembered per thread by the statement's text: a store's statements are translated
// once. The reference stays valid until the next call on the same thread.
const std::string& translate_cached(std::string_view query, std::string_view engine);

}  // namespace vendara
