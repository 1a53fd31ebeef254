#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vendara {

std::string trim(std::string_view s);
std::string to_lower(std::string_view s);  // ASCII letters only
std::string to_upper(std::string_view s);  // ASCII letters only
bool starts_with_ci(std::string_view s, std::string_view prefix);
std::string replace_all(std::string s, std::string_view from, std::string_view to);
std::vector<std::string> split(std::string_view s, char sep);

// UTF-8 to Windows-1252 (the WinAnsi encoding of the PDF core fonts); every code point the
// code page cannot hold becomes "?". Malformed bytes become "?" too.
std::string utf8_to_cp1252(std::string_view utf8);
// Windows-1252 bytes to UTF-8; the five bytes the code page leaves undefined become U+FFFD.
std::string cp1252_to_utf8(std::string_view bytes);
// Well-formed UTF-8: no stray continuation bytes, overlong forms or surrogates.
bool is_valid_utf8(std::string_view s);
// Decodes UTF-8 into code points; malformed bytes give U+FFFD.
std::u32string utf8_decode(std::string_view utf8);
std::string utf8_encode(std::u32string_view cps);

// A user-typed text made into one plain file-name component: no path separators, no "..",
// no control or reserved characters, no reserved device names, bounded length, never empty.
std::string safe_file_component(std::string_view text, size_t max_bytes = 80);

}  // namespace vendara
