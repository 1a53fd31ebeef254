#pragma once
#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "records/catalogue.h"
#include "records/product.h"
#include "repositories/base_repository.h"
#include "repositories/product_search_index.h"
#include "repositories/stock_ledger.h"

namespace vendara {

// The product catalogue, its categories and the stock on hand. Reads let engine failures
// through (DbError); writes return a Result with "Ok" / a confirmation or the engine's text.
class ProductRepository : public BaseRepository {
public:
    using BaseRepository::BaseRepository;

    // The products with their category's name (none without an existing category), by name.
    // `search` matches name or code anywhere, without letter case or accents ("cafe" finds
    // "Café"); "%" and "_" are plain characters. A category of 0 filters nothing.
    std::vector<Product> get_products(const std::string& search = "",
                                      std::optional<int64_t> category_id = std::nullopt,
                                      std::optional<int64_t> limit = std::nullopt);
    // One page of what a terminal can sell (stock above 0), with the same search as get_products, in name order with the id breaking ties; `after` (name, id) continues
    // behind the last product of the previous page.
    std::vector<Product> get_sellable_page(const std::string& search, std::optional<int64_t> category_id,
                                           const std::optional<std::pair<std::string, int64_t>>& after,
                                           int64_t limit);
    // One page of the whole catalogue (stock or not), with the same search and order as
    // get_sellable_page; `after` (name, id) continues behind the previous page.
    // Several categories (those of one name) may be asked for at once; none asks for all.
    std::vector<Product> get_products_page(const std::string& search, const std::vector<int64_t>& category_ids,
                                           const std::optional<std::pair<std::string, int64_t>>& after,
                                           int64_t limit);
    // The one product whose code is exactly `code` (the barcode path), found through the unique
    // index on the code.
    std::optional<Product> get_product_by_code(const std::string& code);
    // Prices and margin are stored to 2 decimals, stock to 3.
    // Each writes the stock's movement (opening, or the edit's difference) in its transaction;
    // `usuario_id` is who did it, for the stock's history.
    Result add_product(const std::string& code, const std::string& name, double pi, double po, double s,
                       const std::string& u, std::optional<int64_t> cid = 1, double margin = 0,
                       std::optional<int64_t> usuario_id = std::nullopt);
    Result update_product(int64_t id, const std::string& code, const std::string& name, double pi, double po,
                          double s, const std::string& u, std::optional<int64_t> cid = 1, double margin = 0,
                          std::optional<int64_t> usuario_id = std::nullopt);
    // Refused, with the reason, while sales, recipes, deposits or restaurant orders point at the
    // product: deleting it would leave those rows pointing at nothing (or, once its key is
    // reused, at another product).
    Result delete_product(int64_t id);

    // Writes the rows in one transaction: a code already in the store updates that product, a new
    // code adds one, a category name not in the store (letter case aside) is created. A row that
    // fails undoes the whole import. `progress(done, total)` is called now and then, on the
    // calling thread.
    ImportOutcome import_products(const std::vector<CatalogueRow>& rows,
                                  const std::function<void(size_t, size_t)>& progress = {},
                                  std::optional<int64_t> usuario_id = std::nullopt);

    // The catalogue's size and the sum of purchase price x stock (a missing value counting as 0),
    // computed by the engine instead of over every row in memory.
    struct CatalogueTotals {
        int64_t products = 0;
        double value = 0;
        int64_t low_stock = 0;  // by low_stock_condition, counted in the same pass
    };
    CatalogueTotals get_catalogue_totals();
    // The products whose stock, a missing one counting as 0, is below `threshold`; by name.
    std::vector<Product> get_low_stock_products(double threshold);
    // The products at or below their own minimum stock, or the business's default where they
    // have none (low_stock_condition); by name.
    std::vector<Product> get_low_stock_list();

    // 0.0 when there is no such product.
    double get_stock(int64_t product_id);
    // The stock of each of `ids` that exists (as stored), in one read.
    std::map<int64_t, double> get_stocks(const std::vector<int64_t>& ids);
    // Writes the stock as given (unrounded).
    Result update_stock(int64_t product_id, double new_stock, std::optional<int64_t> usuario_id = std::nullopt);
    // Adds `delta` (negative removes) in one statement, refusing a result below zero, so two
    // terminals adjusting at once both count. The new stock is rounded to 3 decimals.
    enum class AdjustOutcome { Applied, WouldGoNegative, NoSuchProduct };
    AdjustOutcome add_to_stock(int64_t product_id, double delta, const MovementNote& note = {});
    Result update_selling_price(int64_t product_id, double new_price);

    // Rows: categoria_id, categoria_nombre, categoria_ubicacion; `search` matches name or location.
    std::vector<Category> get_categories(const std::string& search = "");
    Result add_category(const std::string& nombre, const std::string& ubicacion);
    Result update_category(int64_t cid, const std::string& nombre, const std::string& ubicacion);
    // Its products are left without a category (their category id is cleared in the same
    // transaction, so a category created later under a reused key does not take them over).
    Result delete_category(int64_t cid);

    // Searches are answered from the in-memory copy of the catalogue (on by default); off, the
    // engine answers them as it did before the copy existed (kept for stores without the
    // counter's triggers, and to compare the two).
    void use_catalogue_copy(bool on) { use_copy_ = on; }

private:
    std::shared_ptr<ProductSearchIndex> search_index_ = std::make_shared<ProductSearchIndex>();
    bool use_copy_ = true;
    struct ProductSelection {
        std::string search;
        std::optional<int64_t> category_id;
        std::optional<std::pair<std::string, int64_t>> after;
        std::optional<int64_t> limit;
        bool sellable_only = false;
        bool tie_by_id = false;
        std::vector<int64_t> category_ids;  // when not empty, in place of category_id
    };
    // How a MySQL search is answered: from the few products that hold the search's rarest run
    // of three characters (`gram`; a prefix of one for a search of one or two), by a walk of the
    // name index when every run is common (the matches are then many and a page fills soon), or
    // with nothing when a run is held by no product.
    struct MySQLSearchPlan {
        enum class Way { Candidates, Walk, Nothing } way = Way::Walk;
        std::string gram;
        bool prefix = false;
    };
    MySQLSearchPlan plan_mysql_search(UniversalConnection& conn, const std::string& folded) const;
    // Whether the server keeps the trigram index (its triggers exist); asked once.
    bool mysql_search_index(UniversalConnection& conn) const;
    mutable std::atomic<int> mysql_search_index_{-1};
    // The SELECT of product rows for `sel`, its values added to `params`. The search: on SQLite
    // the trigram index over the folded copy (three characters or more) or a walk of the copy in
    // name order (fewer); on MySQL as `plan` says, the walk testing LIKE under the columns'
    // accent- and case-insensitive collation (also without a plan, when the server keeps no index).
    std::string products_query(const ProductSelection& sel, Params& params, const MySQLSearchPlan* plan) const;
    std::vector<Product> select(const ProductSelection& sel);
    // `sel` (with a search) from the copy: the matches in name order, their rows read by key.
    // None when the copy cannot answer (the page's last product is no longer there).
    std::optional<std::vector<Product>> select_from_copy(UniversalConnection& conn, const CatalogueCopy& copy,
                                                         const ProductSelection& sel);
};

}  // namespace vendara
