#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vendara {

// What people type in a search field and what is on the shelf are compared without letter case
// and without accents: "cafe", "Cafe" and "CAFÉ" all read "cafe", "Ñapa" reads "napa". ASCII
// letters are lowered and the accented letters of Latin-1 (À…ÿ) lose their accent; every
// other character stays as it is.
std::string fold_search_text(std::string_view text);

// The same folding as an SQLite expression over `expr` (nested replace() over lower()), so
// triggers written in plain SQL keep a folded copy whatever program writes the row.
std::string sqlite_fold_sql(const std::string& expr);

// The same folding as a MySQL/MariaDB expression over `expr`, giving text in the binary
// utf8mb4 collation, so the server keeps a folded copy that compares byte for byte.
std::string mysql_fold_sql(const std::string& expr);

// The distinct runs of three characters (UTF-8 code points) of `text`, in the order they first
// appear; none when it is shorter.
std::vector<std::string> utf8_trigrams(std::string_view text);

// Number of characters (UTF-8 code points) of `text`.
size_t utf8_length(std::string_view text);

// The words of a folded search, split at blanks, each once, longest first: a product matches
// when its name or code holds every one of them, in any order ("cachito jamon" finds "Cachito de
// Jamón"). A search of blanks only gives none.
std::vector<std::string> search_words(std::string_view folded);

// `text` for a LIKE pattern with `!` as the escape character: "%", "_" and "!" stand for
// themselves. Use with "LIKE %s ESCAPE '!'".
std::string like_escape(std::string_view text);

}  // namespace vendara
