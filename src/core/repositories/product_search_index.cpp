/*
 * Answers product searches from one long string of folded names and codes kept in the engine's
 * name order, with parallel arrays that give each rank its id, category and text start.
 * ProductSearchIndex::current compares the store's counter and highest key with the copy it holds
 * and, when either differs, builds another with one add per row and a closing done. scan then
 * finds a word by memmem and turns its byte position back into a rank. A mutex guards the shared
 * pointer, so a search goes on with the copy it was given while another thread replaces it.
 */
#include "repositories/product_search_index.h"

#include <string.h>

#include <algorithm>

#include "db/catalogue_version.h"
#include "util/search_text.h"

namespace vendara {

namespace {
// Since no needle may hold these marks, a match cannot run from a name into its code or from one
// product into the next.
constexpr char kNameEnd = '\x1F';
constexpr char kProductEnd = '\x1E';

// Characters that separate the copy's fields never match: a term holding one finds nothing.
bool holds_separator(std::string_view s) {
    return s.find(kNameEnd) != std::string_view::npos || s.find(kProductEnd) != std::string_view::npos;
}
}  // namespace

std::optional<size_t> CatalogueCopy::rank_of(int64_t id) const {
    // 0 is the lowest possible rank, so the lower bound lands on the id's own pair whatever its
    // rank.
    auto it = std::lower_bound(by_id_.begin(), by_id_.end(), std::make_pair(id, uint32_t{0}));
    if (it == by_id_.end() || it->first != id) return std::nullopt;
    return it->second;
}

std::vector<size_t> CatalogueCopy::scan(std::string_view folded, const std::vector<int64_t>& categories,
                                        size_t from, size_t want, size_t& next) const {
    std::vector<size_t> out;
    // Set before the early returns, so a search that cannot match reads as scanned to the end.
    next = size();
    if (folded.empty() || holds_separator(folded) || from >= size()) return out;
    auto in_category = [&](size_t rank) {
        return categories.empty() ||
               std::find(categories.begin(), categories.end(), categories_[rank]) != categories.end();
    };
    // Every word of the search, in any order: the longest is looked for, the others are checked
    // in the product it was found in.
    std::vector<std::string> words = search_words(folded);
    // front() below needs an element: a search that yields no words is looked for as it stands.
    if (words.empty()) words.emplace_back(folded);
    const std::string& needle = words.front();
    auto holds_the_rest = [&](size_t rank) {
        // The last product's end is the offset that done() appends, so a scan needs done() to have
        // run.
        std::string_view own(text_.data() + offsets_[rank], offsets_[rank + 1] - offsets_[rank]);
        for (size_t k = 1; k < words.size(); ++k)
            if (own.find(words[k]) == std::string_view::npos) return false;
        return true;
    };
    const char* base = text_.data();
    size_t pos = offsets_[from];
    const size_t end = text_.size();
    while (out.size() < want && pos < end) {
        const void* hit = memmem(base + pos, end - pos, needle.data(), needle.size());
        if (!hit) {
            next = size();
            return out;
        }
        size_t at = static_cast<size_t>(static_cast<const char*>(hit) - base);
        // With offsets 0, 10, 25 a hit at byte 12 has its upper bound at index 2, hence rank 1.
        size_t rank = static_cast<size_t>(std::upper_bound(offsets_.begin(), offsets_.end(), at) - offsets_.begin()) - 1;
        if (in_category(rank) && holds_the_rest(rank)) out.push_back(rank);
        // Jumping to the next product lists each one once, even when both its name and its code
        // hold the word.
        pos = offsets_[rank + 1];
        next = rank + 1;
    }
    return out;
}

void CatalogueCopy::add(int64_t id, std::optional<int64_t> category, std::string_view folded_name,
                        std::string_view folded_code) {
    // The rank is the count of ids before this one is pushed, and the offset is the text's length
    // before it grows.
    by_id_.emplace_back(id, static_cast<uint32_t>(ids_.size()));
    offsets_.push_back(static_cast<uint32_t>(text_.size()));
    ids_.push_back(id);
    categories_.push_back(category.value_or(0));
    text_.append(folded_name);
    text_ += kNameEnd;
    text_.append(folded_code);
    text_ += kProductEnd;
    highest_id = std::max(highest_id, id);
}

void CatalogueCopy::done() {
    offsets_.push_back(static_cast<uint32_t>(text_.size()));
    // rank_of searches by halves, which needs the pairs in id order.
    std::sort(by_id_.begin(), by_id_.end());
    text_.shrink_to_fit();
}

size_t CatalogueCopy::bytes() const {
    // Capacities, not sizes: done() shrinks only the text, so the vectors' spare room counts.
    return text_.capacity() + offsets_.capacity() * sizeof(uint32_t) + ids_.capacity() * sizeof(int64_t) +
           categories_.capacity() * sizeof(int64_t) + by_id_.capacity() * sizeof(by_id_[0]);
}

std::shared_ptr<const CatalogueCopy> ProductSearchIndex::current(UniversalConnection& conn) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Asked once and remembered until reset().
    if (kept_ < 0) kept_ = catalogue_version_kept(conn) ? 1 : 0;
    if (!kept_) return nullptr;
    // The counter and the highest key: a counter row lost (and made again from 0) cannot pass
    // for the old one once a product was added.
    auto row = conn.execute("SELECT (SELECT version FROM catalogo_version WHERE id = 1), "
                            "(SELECT MAX(producto_id) FROM producto)")
                   .fetchone();
    if (!row || (*row)[0].is_null()) return nullptr;
    // Read before the rows: a change landing in between leaves the copy under the older number,
    // and the next call reads again.
    const int64_t version = (*row)[0].as_int();
    const int64_t highest = (*row)[1].is_null() ? 0 : (*row)[1].as_int();
    if (copy_ && copy_->version == version && copy_->highest_id == highest) return copy_;
    auto copy = std::make_shared<CatalogueCopy>();
    copy->version = version;
    auto cur = conn.execute("SELECT producto_id, producto_nombre, producto_codigo, categoria_id FROM producto "
                            "ORDER BY producto_nombre, producto_id");
    // Row by row: the whole catalogue as rows at once would cost several times the copy.
    while (auto next = cur.fetchone()) {
        const Row& r = *next;
        std::optional<int64_t> category;
        if (!r[3].is_null()) category = r[3].as_int();
        copy->add(r[0].as_int(), category, fold_search_text(r[1].is_null() ? "" : r[1].as_text()),
                  fold_search_text(r[2].is_null() ? "" : r[2].as_text()));
    }
    copy->done();
    copy->highest_id = highest;
    copy_ = std::move(copy);
    return copy_;
}

void ProductSearchIndex::reset() {
    // Waits for a rebuild in progress, since current() holds the lock while it reads the rows.
    std::lock_guard<std::mutex> lock(mutex_);
    copy_.reset();
    kept_ = -1;
}

}  // namespace vendara
