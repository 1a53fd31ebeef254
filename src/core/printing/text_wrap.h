#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vendara::printing {

// The width of a UTF-8 text in printer columns: one per character (the receipt font is
// fixed-width and every letter a Spanish receipt uses is one column wide).
std::size_t text_columns(std::string_view utf8);

// Breaks `utf8` into lines of at most `columns` characters, between words where it can; a word
// longer than a line is split across lines. Nothing is ever dropped: the lines joined with
// single spaces give back the text's words. Runs of spaces collapse; an empty text gives no line.
std::vector<std::string> wrap_text(std::string_view utf8, std::size_t columns);

// As wrap_text, but the text's leading spaces indent every line it gives ("  Ref. 0123…").
std::vector<std::string> wrap_indented(std::string_view utf8, std::size_t columns);

// `left` and `right` on one line of `columns`, the right one flush right; when they do not fit
// together, `left` wraps and `right` goes on its last line if there is room, else on a line of
// its own. The left text's leading spaces are kept.
std::vector<std::string> two_columns(std::string_view left, std::string_view right, std::size_t columns);

}  // namespace vendara::printing
