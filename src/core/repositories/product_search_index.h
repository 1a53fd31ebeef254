#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"

namespace vendara {

// The folded name and code of every product, in the engine's name order, held in memory: a
// search is one pass over a few megabytes (about 1 ms for 100,000 products) that stops when a
// page is full, whatever the term, on both engines. Kept current by the store's counter of
// catalogue changes (db/catalogue_version.h): each search reads the counter, and a copy read
// under another value is read again. Stock, prices and category names are not held: the page's
// rows are read from the store by key.
class CatalogueCopy {
public:
    int64_t version = 0;
    int64_t highest_id = 0;

    size_t size() const { return ids_.size(); }
    int64_t id(size_t rank) const { return ids_[rank]; }
    // Where `id` stands in name order; none when the copy does not hold it.
    std::optional<size_t> rank_of(int64_t id) const;
    // The ranks from `from` on of the products whose folded name or code holds every word of
    // `folded` (search_words), in
    // one of `categories` when some are given, until `want` are found; `next` is where a further
    // scan goes on (size() when the copy was read to its end).
    std::vector<size_t> scan(std::string_view folded, const std::vector<int64_t>& categories, size_t from,
                             size_t want, size_t& next) const;

    // Appends one product (rows arrive in name order); `done()` once all are in.
    void add(int64_t id, std::optional<int64_t> category, std::string_view folded_name,
             std::string_view folded_code);
    void done();
    size_t bytes() const;

private:
    std::string text_;               // per product: name 0x1F code 0x1E
    std::vector<uint32_t> offsets_;  // where each product's text starts, and the end
    std::vector<int64_t> ids_;
    std::vector<int64_t> categories_;  // 0 for none
    std::vector<std::pair<int64_t, uint32_t>> by_id_;
};

class ProductSearchIndex {
public:
    // The copy that matches the store now, read again when the counter moved; none when the
    // store keeps no counter (a server that refused the triggers), and the search then asks the
    // engine itself.
    std::shared_ptr<const CatalogueCopy> current(UniversalConnection& conn);
    // Forgets the copy and whether the store keeps a counter (another store was opened).
    void reset();

private:
    std::mutex mutex_;
    std::shared_ptr<const CatalogueCopy> copy_;
    int kept_ = -1;  // whether the counter's triggers stand: unknown, no, yes
};

}  // namespace vendara
