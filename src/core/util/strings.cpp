/*
 * Converts and cleans text held as bytes: trimming, ASCII case, splitting, replacing, UTF-8,
 * Windows-1252 and file names. The code page conversions pass through code points, utf8_to_cp1252
 * starting from utf8_decode and cp1252_to_utf8 ending in utf8_encode. utf8_decode marks a broken
 * sequence and carries on, while is_valid_utf8 stops at the first one. safe_file_component chains
 * the decoder, the encoder, replace_all and to_upper, and the order of its steps matters.
 */
#include "util/strings.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace vendara {

std::string trim(std::string_view s) {
    // The casts below matter: std::isspace is undefined for negative values, which a byte above
    // 0x7F has where char is signed.
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

std::string to_lower(std::string_view s) {
    std::string out(s);
    // Bytes of multi-byte UTF-8 characters lie outside A to Z, so they pass unchanged and the
    // length stays the same.
    for (auto& c : out) if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string to_upper(std::string_view s) {
    std::string out(s);
    for (auto& c : out) if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool starts_with_ci(std::string_view s, std::string_view prefix) {
    // The size test comes first, so a text shorter than the prefix is refused before anything is
    // copied. An empty prefix matches every text.
    return s.size() >= prefix.size() && to_lower(s.substr(0, prefix.size())) == to_lower(prefix);
}

std::string replace_all(std::string s, std::string_view from, std::string_view to) {
    // An empty pattern is found at every position, so the loop below would never end.
    if (from.empty()) return s;
    size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        // The search goes on after the inserted text, so a replacement that contains the pattern
        // is not replaced again: "a" to "aa" turns "aba" into "aabaa".
        pos += to.size();
    }
    return s;
}

std::vector<std::string> split(std::string_view s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    // Runs one step past the last character so that the final field is stored too. "a,,b" gives
    // "a", "" and "b", and an empty text gives one empty field.
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == sep) {
            out.emplace_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

std::u32string utf8_decode(std::string_view s) {
    std::u32string out;
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The high bits of the first byte tell the length of the sequence; 0 marks a stray
        // continuation byte or a value from 0xF8 up.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // Only one byte is skipped, so decoding picks up again at the next byte, which may begin a
        // good character.
        if (len == 0 || i + len > s.size()) { out += U'\uFFFD'; ++i; continue; }
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 2) { ok = false; break; }
            // Each continuation byte adds six bits. For C3 A9 the first byte leaves 0x03, and 0x03
            // shifted by six with 0x29 added gives 0xE9, "é".
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) { out += U'\uFFFD'; ++i; continue; }
        out += cp;
        i += len;
    }
    return out;
}

std::string utf8_encode(std::u32string_view cps) {
    std::string out;
    for (char32_t cp : cps) {
        if (cp < 0x80) out += static_cast<char>(cp);
        else if (cp < 0x800) { out += static_cast<char>(0xC0 | (cp >> 6)); out += static_cast<char>(0x80 | (cp & 0x3F)); }
        else if (cp < 0x10000) {
            // U+20AC splits into 0x2, 0x02 and 0x2C, which gives the bytes E2 82 AC.
            out += static_cast<char>(0xE0 | (cp >> 12)); out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18)); out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F)); out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

namespace {
// Code points of 0x80..0x9F in Windows-1252; 0 where the code page has a hole.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
}  // namespace

std::string utf8_to_cp1252(std::string_view utf8) {
    std::string out;
    for (char32_t cp : utf8_decode(utf8)) {
        // In these ranges the code page has the same numbers as Unicode, so the code point is the
        // byte.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) { out += static_cast<char>(cp); continue; }
        auto it = std::find(kCp1252High.begin(), kCp1252High.end(), cp);
        // The position in the table gives the byte: U+2122 stands at index 25 and becomes 0x99.
        if (cp != 0 && it != kCp1252High.end()) out += static_cast<char>(0x80 + (it - kCp1252High.begin()));
        else out += '?';
    }
    return out;
}

std::string cp1252_to_utf8(std::string_view bytes) {
    std::u32string cps;
    cps.reserve(bytes.size());
    for (char ch : bytes) {
        auto b = static_cast<unsigned char>(ch);
        if (b < 0x80 || b >= 0xA0) cps += static_cast<char32_t>(b);
        else cps += kCp1252High[b - 0x80] ? kCp1252High[b - 0x80] : U'\uFFFD';
    }
    return utf8_encode(cps);
}

bool is_valid_utf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // Checked before the continuation bytes are read, so a sequence cut off at the end of the
        // text is refused without reading past it.
        if (len == 0 || i + len > s.size()) return false;
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (size_t k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 2) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

std::string safe_file_component(std::string_view text, size_t max_bytes) {
    std::u32string cps = utf8_decode(text);
    std::u32string clean;
    for (char32_t cp : cps) {
        // U+FFFD is dropped along with the control characters, so malformed input bytes leave no
        // trace in the name.
        if (cp < 0x20 || cp == 0x7F || cp == U'\uFFFD') continue;
        if (cp == U'/' || cp == U'\\' || cp == U':' || cp == U'*' || cp == U'?' || cp == U'"' || cp == U'<' ||
            cp == U'>' || cp == U'|')
            clean += U'_';
        else
            clean += cp;
    }
    std::string s = utf8_encode(clean);
    // No "..": collapse runs of dots, then drop leading and trailing dots and blanks.
    while (s.find("..") != std::string::npos) s = replace_all(s, "..", ".");
    size_t b = s.find_first_not_of(". ");
    size_t e = s.find_last_not_of(". ");
    // A text of nothing but dots and blanks has no first character to keep and becomes empty here;
    // the last step then turns it into "_".
    s = b == std::string::npos ? "" : s.substr(b, e - b + 1);
    // Bound the length without cutting a UTF-8 sequence.
    if (s.size() > max_bytes) {
        // Steps back while the byte at the cut is a continuation byte. With a limit of 4, "abcé"
        // (5 bytes) would be split inside "é", so the cut moves to 3 and leaves "abc".
        size_t cut = max_bytes;
        while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
        s.resize(cut);
    }
    // Windows device names stay plain files when the folder is shared with such a machine.
    static const char* reserved[] = {"CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6",
                                     "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6",
                                     "LPT7", "LPT8", "LPT9"};
    // Only the part before the first dot is compared, in upper case: "con.txt" becomes "_con.txt",
    // while "console" is left alone.
    std::string stem = to_upper(s.substr(0, s.find('.')));
    for (const char* r : reserved)
        if (stem == r) { s = "_" + s; break; }
    if (s.empty()) s = "_";
    return s;
}

}  // namespace vendara
