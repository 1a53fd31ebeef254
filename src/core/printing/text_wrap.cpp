/*
 * Fits UTF-8 text into fixed-width columns. Widths are counted in decoded characters, not bytes,
 * so a two-byte letter takes one column. wrap_text does the breaking; wrap_indented calls it with
 * a narrower width and puts the indent back, and two_columns builds on both to set a second text
 * against the right edge.
 */
#include "printing/text_wrap.h"

#include "util/strings.h"

namespace vendara::printing {

std::size_t text_columns(std::string_view utf8) { return utf8_decode(utf8).size(); }

std::vector<std::string> wrap_text(std::string_view utf8, std::size_t columns) {
    if (columns == 0) columns = 1;
    std::vector<std::u32string> words;
    std::u32string word;
    for (char32_t c : utf8_decode(utf8)) {
        if (c == U' ' || c == U'\t' || c == U'\n' || c == U'\r') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));

    std::vector<std::string> lines;
    std::u32string current;
    auto flush = [&] {
        if (!current.empty()) lines.push_back(utf8_encode(current));
        current.clear();
    };
    for (std::u32string& w : words) {
        // The 1 is the joining space: in 10 columns "pan" and "queso" share a line, 3 + 1 + 5 = 9.
        if (!current.empty() && current.size() + 1 + w.size() <= columns) {
            current += U' ';
            current += w;
            continue;
        }
        flush();
        // A 25-character word in 10 columns gives two full lines; its last 5 characters become the
        // open line, which later words may still join.
        while (w.size() > columns) {
            lines.push_back(utf8_encode(w.substr(0, columns)));
            w.erase(0, columns);
        }
        current = w;
    }
    flush();
    return lines;
}

std::vector<std::string> wrap_indented(std::string_view utf8, std::size_t columns) {
    std::size_t indent = 0;
    while (indent < utf8.size() && utf8[indent] == ' ') ++indent;
    // An indent as wide as the line would leave no room for text, so it is dropped.
    if (indent == 0 || indent >= columns) return wrap_text(utf8, columns);
    std::vector<std::string> lines = wrap_text(utf8.substr(indent), columns - indent);
    for (std::string& l : lines) l.insert(0, indent, ' ');
    return lines;
}

std::vector<std::string> two_columns(std::string_view left, std::string_view right, std::size_t columns) {
    const std::size_t r = text_columns(right);
    std::vector<std::string> lines = wrap_indented(left, columns);
    if (r == 0) return lines;
    if (r >= columns) {
        for (const std::string& l : wrap_text(right, columns)) lines.push_back(l);
        return lines;
    }
    // At least one space must part the two: "Total" and "12,50" in 20 columns get 20 - 5 - 5 = 10.
    if (!lines.empty() && text_columns(lines.back()) + 1 + r <= columns) {
        std::string& last = lines.back();
        last += std::string(columns - text_columns(last) - r, ' ');
        last += right;
        return lines;
    }
    lines.push_back(std::string(columns - r, ' ') + std::string(right));
    return lines;
}

}  // namespace vendara::printing
