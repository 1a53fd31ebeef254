#pragma once
#include <string>

namespace vendara::fiscal {

// Text a fiscal machine prints: printable ASCII only (accented letters lose their accent, ñ
// becomes n, anything else a space), cut to max_len characters.
std::string machine_text(const std::string& utf8, size_t max_len);

}  // namespace vendara::fiscal
