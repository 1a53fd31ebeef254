#include "util/search_text.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace vendara {

namespace {

// Each accented letter (as UTF-8) and the plain lower-case letter it reads as.
const std::vector<std::pair<std::string, char>>& accent_table() {
    static const std::vector<std::pair<std::string, char>> table = [] {
        std::vector<std::pair<std::string, char>> t;
        auto add = [&](const char* letters, char base) {
            std::string_view s(letters);
            for (size_t i = 0; i + 1 < s.size(); i += 2) t.push_back({std::string(s.substr(i, 2)), base});
        };
        add("ÀÁÂÃÄÅàáâãäå", 'a');
        add("Çç", 'c');
        add("ÈÉÊËèéêë", 'e');
        add("ÌÍÎÏìíîï", 'i');
        add("Ññ", 'n');
        add("ÒÓÔÕÖòóôõö", 'o');
        add("ÙÚÛÜùúûü", 'u');
        add("Ýýÿ", 'y');
        return t;
    }();
    return table;
}

}  // namespace

std::string fold_search_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
            continue;
        }
        if ((c == 0xC3) && i + 1 < text.size()) {
            std::string_view two = text.substr(i, 2);
            bool mapped = false;
            for (const auto& [letter, base] : accent_table())
                if (two == letter) {
                    out += base;
                    mapped = true;
                    break;
                }
            if (mapped) {
                ++i;
                continue;
            }
        }
        out += static_cast<char>(c);
    }
    return out;
}

std::string sqlite_fold_sql(const std::string& expr) {
    // SQLite's parser allows about 28 nested calls (fewer inside a trigger), so the replacements go in groups, each over
    // the result of the group before it in a sub-select.
    constexpr size_t kPerGroup = 12;
    const auto& table = accent_table();
    std::string sql;
    for (size_t start = 0; start < table.size(); start += kPerGroup) {
        std::string e = start == 0 ? "lower(" + expr + ")" : "v";
        for (size_t i = start; i < std::min(table.size(), start + kPerGroup); ++i)
            e = "replace(" + e + ", '" + table[i].first + "', '" + table[i].second + "')";
        sql = start == 0 ? "SELECT " + e + " AS v" : "SELECT " + e + " AS v FROM (" + sql + ")";
    }
    return "(" + sql + ")";
}

std::string mysql_fold_sql(const std::string& expr) {
    // Byte-wise from the start, so each replace sees the letter itself and not what a collation
    // takes it for; the accents first (upper-case ones map straight to the plain lower-case
    // letter), then the ASCII capitals. LOWER() is not used: it lowers every alphabet, and the
    // search text is folded in the program, which lowers ASCII only.
    std::string e = "CONVERT(" + expr + " USING utf8mb4) COLLATE utf8mb4_bin";
    for (const auto& [letter, base] : accent_table()) e = "REPLACE(" + e + ", '" + letter + "', '" + base + "')";
    for (char c = 'A'; c <= 'Z'; ++c)
        e = "REPLACE(" + e + ", '" + std::string(1, c) + "', '" + std::string(1, static_cast<char>(c - 'A' + 'a')) + "')";
    return e;
}

std::vector<std::string> utf8_trigrams(std::string_view text) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    starts.push_back(text.size());
    std::vector<std::string> out;
    for (size_t k = 0; k + 3 < starts.size(); ++k) {
        std::string g(text.substr(starts[k], starts[k + 3] - starts[k]));
        if (std::find(out.begin(), out.end(), g) == out.end()) out.push_back(std::move(g));
    }
    return out;
}

size_t utf8_length(std::string_view text) {
    size_t n = 0;
    for (char ch : text)
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
    return n;
}

std::string like_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 4);
    for (char c : text) {
        if (c == '%' || c == '_' || c == '!') out += '!';
        out += c;
    }
    return out;
}

std::vector<std::string> search_words(std::string_view folded) {
    std::vector<std::string> out;
    size_t i = 0;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (i < folded.size()) {
        while (i < folded.size() && blank(folded[i])) ++i;
        size_t start = i;
        while (i < folded.size() && !blank(folded[i])) ++i;
        if (i > start) {
            std::string w(folded.substr(start, i - start));
            if (std::find(out.begin(), out.end(), w) == out.end()) out.push_back(std::move(w));
        }
    }
    // The longest word is the rarest, as a rule: it is the one looked for first.
    std::stable_sort(out.begin(), out.end(),
                     [](const std::string& a, const std::string& b) { return utf8_length(a) > utf8_length(b); });
    return out;
}

}  // namespace vendara
