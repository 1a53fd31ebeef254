/*
 * Reads and writes the product catalogue: searches and pages, single edits, bulk import, stock
 * changes and totals. The searched and paged lists go through select(), which tries the catalogue
 * copy first and otherwise has products_query() build SQL suited to the engine; product_from_row()
 * turns rows into products. Each method that sets or moves stock also writes the difference as a
 * stock movement in the same transaction, so the stock and its history agree. Many writers report
 * failure as a Result, while add_to_stock throws and has outcomes of its own.
 */
#include "repositories/product_repository.h"
#include "records/stock_movement.h"
#include "repositories/stock_ledger.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <map>
#include <stdexcept>

#include "db/fault.h"
#include "repositories/sale_tax_rows.h"
#include "db/retry.h"
#include "db/transaction.h"
#include "db/schema.h"
#include "repositories/low_stock.h"
#include "repositories/store_writes.h"
#include "util/money.h"
#include "util/search_text.h"
#include "util/strings.h"

namespace vendara {

namespace {

const char* const NOT_A_NUMBER = "Valor numérico no válido";

// The folded words of a product search (search_words); a search of blanks is looked for as it is.
std::vector<std::string> words_of_search(const std::string& search) {
    std::string folded = fold_search_text(search);
    std::vector<std::string> words = search_words(folded);
    // Keeps the list from being empty: select() and products_query() call front() on it without a
    // test.
    if (words.empty()) words.push_back(std::move(folded));
    return words;
}

// The same words as typed, for the server's collation, which ignores case and accents itself.
std::vector<std::string> raw_search_words(const std::string& search) {
    std::vector<std::string> words;
    size_t i = 0;
    // Cuts at white space, so "  ron  viejo " gives "ron" and "viejo". The casts to unsigned char
    // matter: the bytes of an accented letter can be negative as plain char, which isspace must
    // not be given.
    while (i < search.size()) {
        while (i < search.size() && std::isspace(static_cast<unsigned char>(search[i]))) ++i;
        size_t start = i;
        while (i < search.size() && !std::isspace(static_cast<unsigned char>(search[i]))) ++i;
        if (i > start) words.push_back(search.substr(start, i - start));
    }
    // A search of blanks stays one word, so it still adds a condition.
    if (words.empty()) words.push_back(search);
    return words;
}

// The stock a product has now, its row locked (MySQL) for the rest of the transaction; 0 when
// there is no such product.
double stock_for_update(UniversalConnection& conn, int64_t id) {
    // Must run before the UPDATE that sets the new stock, in the same transaction: callers
    // subtract this figure to get the movement. SQLite has no FOR UPDATE, so the suffix is for
    // MySQL only.
    auto row = conn.execute(std::string("SELECT producto_stock_total FROM producto WHERE producto_id = %s") +
                                (conn.engine() == "mysql" ? " FOR UPDATE" : ""),
                            {id})
                   .fetchone();
    return row && !(*row)[0].is_null() ? (*row)[0].as_double() : 0.0;
}

// Guards the writers before they open a connection: a NaN or an infinity would go through the
// rounding unchanged and on into prices, stock and movements.
bool all_finite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

}  // namespace

namespace {
// A macro because only literals can be joined at compile time; both constants below share this one
// list of columns. kProductSelect leaves out the FROM for queries that start from another table,
// and each of those must still provide the aliases p and c.
#define VENDARA_PRODUCT_SELECT                                                                   \
    "SELECT p.producto_id, p.producto_codigo, p.producto_nombre, p.producto_precio_compra, "     \
    "p.producto_precio_venta_1, p.producto_margen_utilidad, p.producto_stock_total, "            \
    "p.producto_tipo_unidad, c.categoria_nombre, p.producto_impuesto, p.producto_stock_minimo"
const char* const kProductSelect = VENDARA_PRODUCT_SELECT;
const char* const kProductColumns =
    VENDARA_PRODUCT_SELECT " FROM producto p LEFT JOIN categoria c ON p.categoria_id = c.categoria_id";
#undef VENDARA_PRODUCT_SELECT

// A row of kProductSelect as a product: the one place its columns are read by name.
Product product_from_row(const Row& r) {
    // Null columns read as "" through text() and as 0 through number(), so callers need no null
    // checks on these fields.
    auto text = [&](const char* k) {
        const Value& v = r[k];
        return v.is_null() ? std::string() : v.as_text();
    };
    auto number = [&](const char* k) {
        const Value& v = r[k];
        return v.is_null() ? 0.0 : v.as_double();
    };
    Product p;
    const Value& id = r["producto_id"];
    p.id = id.is_null() ? 0 : id.as_int();
    p.codigo = text("producto_codigo");
    p.nombre = text("producto_nombre");
    p.precio_compra = number("producto_precio_compra");
    p.precio_venta = number("producto_precio_venta_1");
    p.margen = number("producto_margen_utilidad");
    p.stock = number("producto_stock_total");
    p.unidad = text("producto_tipo_unidad");
    // A product without a category leaves the field as Product made it, without writing an empty
    // name into it.
    if (const Value& c = r["categoria_nombre"]; !c.is_null()) p.categoria = c.as_text();
    // The tax category is a single letter; a null, empty or longer value keeps the default that
    // Product starts with.
    if (r.has("producto_impuesto") && !r["producto_impuesto"].is_null() && r["producto_impuesto"].as_text().size() == 1)
        p.impuesto = r["producto_impuesto"].as_text()[0];
    if (r.has("producto_stock_minimo")) p.stock_minimo = number("producto_stock_minimo");
    return p;
}

std::vector<Product> products_from_rows(const Rows& rows) {
    std::vector<Product> out;
    out.reserve(rows.size());
    for (const Row& r : rows) out.push_back(product_from_row(r));
    return out;
}
}  // namespace

// Goes through all the matches because the exact code need not be the first of them. A code that
// differs only in letter case gives none.
std::optional<Product> ProductRepository::get_product_by_code(const std::string& code) {
    auto conn = get_connection();
    // A case-insensitive collation (MySQL) may match "abc" for "ABC": only the exact code counts.
    for (auto& r : conn.execute(std::string(kProductColumns) + " WHERE p.producto_codigo = %s", {code}).fetchall())
        if (r["producto_codigo"].as_text() == code) return product_from_row(r);
    return std::nullopt;
}

// Tells whether the server keeps the trigram index up to date, and remembers the answer. A
// negative state means not asked yet, 1 that all the triggers are there and 0 that at least one is
// missing: with two of three the index would miss some kind of change, so it is not used at all.
// Triggers added after the first answer are not noticed by this object.
bool ProductRepository::mysql_search_index(UniversalConnection& conn) const {
    int state = mysql_search_index_.load();
    if (state < 0) {
        auto row = conn.execute("SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE() "
                                "AND TRIGGER_NAME IN (%s, %s, %s)",
                                {PRODUCT_SEARCH_TRIGGERS[0], PRODUCT_SEARCH_TRIGGERS[1], PRODUCT_SEARCH_TRIGGERS[2]})
                       .fetchone();
        state = row && (*row)[0].as_int() == static_cast<int64_t>(std::size(PRODUCT_SEARCH_TRIGGERS)) ? 1 : 0;
        if (!state)
            logger_.warning("El servidor no mantiene el índice de búsqueda de productos (faltan sus disparadores): "
                            "cada búsqueda recorre el catálogo.");
        mysql_search_index_.store(state);
    }
    return state == 1;
}

// Chooses how to search by counting, for some three-character runs of the word, how many index
// rows hold each, and keeping the rarest. If the runs of "corona" count 900, 4001, 300 and 40, the
// last one, "ona", is kept and its 40 holders become the candidates. A run with no holder means no
// product can match. When every run is over the bound, the plan keeps its initial way and an empty
// gram.
ProductRepository::MySQLSearchPlan ProductRepository::plan_mysql_search(UniversalConnection& conn,
                                                                        const std::string& folded) const {
    // Up to this many products are checked one by one; a run held by more is common enough that
    // a walk in name order fills a page sooner.
    constexpr int64_t kMostCandidates = 4000;
    constexpr size_t kMostGrams = 6;
    std::vector<std::string> grams;
    // A word of one or two characters has no run of three, so it is looked for as the beginning of
    // the stored ones: "ro" becomes "ro%".
    bool prefix = utf8_length(folded) < 3;
    if (prefix) {
        grams.push_back(like_escape(folded) + "%");
    } else {
        // A word of 13 characters has 11 runs, and k * 10 / 5 picks numbers 0, 2, 4, 6, 8 and 10.
        // With six runs or fewer, all are counted.
        std::vector<std::string> all = utf8_trigrams(folded);
        // A long search counts a spread of its runs: the first, the last and some between.
        for (size_t k = 0; k < std::min(all.size(), kMostGrams); ++k)
            grams.push_back(all.size() <= kMostGrams ? all[k] : all[k * (all.size() - 1) / (kMostGrams - 1)]);
    }
    std::string sql = "SELECT ";
    Params params;
    for (size_t k = 0; k < grams.size(); ++k) {
        // One subquery for each run, so all the counts come back in one trip. The inner LIMIT
        // stops each count at 4001, which therefore means "more than 4000" and not an exact
        // figure.
        sql += (k ? ", " : "") + std::string("(SELECT COUNT(*) FROM (SELECT 1 FROM producto_trigrama WHERE trigrama ") +
               (prefix ? "LIKE %s ESCAPE '!'" : "= %s") + " LIMIT " + std::to_string(kMostCandidates + 1) + ") AS g" +
               std::to_string(k) + ")";
        params.push_back(grams[k]);
    }
    auto counts = conn.execute(sql, params).fetchone();
    MySQLSearchPlan plan;
    plan.prefix = prefix;
    // Starts at the value of a capped count, so with the strict comparison below a run that is too
    // common is never picked. Between equal counts the earlier run stays.
    int64_t fewest = kMostCandidates + 1;
    for (size_t k = 0; counts && k < grams.size(); ++k) {
        int64_t n = (*counts)[k].as_int();
        if (n < fewest) {
            fewest = n;
            plan.gram = grams[k];
        }
    }
    // Every match must hold every run of the word, so a single run without holders is proof
    // enough, and select() returns without another query.
    if (fewest == 0) plan.way = MySQLSearchPlan::Way::Nothing;
    else if (fewest <= kMostCandidates) plan.way = MySQLSearchPlan::Way::Candidates;
    return plan;
}

// Writes the SQL for one selection and fills params as it goes. Values are bound by position, so
// they must be pushed in the order their placeholders stand in the final text: those inside FROM
// first, then the conditions in the order they join `where`, then the page's start, and the limit
// last. Anything added here has to keep that order.
std::string ProductRepository::products_query(const ProductSelection& sel, Params& params,
                                              const MySQLSearchPlan* plan) const {
    std::vector<std::string> where;
    // The column the rows are ordered (and paged) by: the product's name.
    std::string name_col = "p.producto_nombre";
    // The default form, from the product table; the short SQLite search and the candidate search
    // replace it with a FROM of their own.
    std::string sql = kProductColumns;
    if (!sel.search.empty()) {
        const std::vector<std::string> words = words_of_search(sel.search);
        if (engine_ == "sqlite") {
            // The longest word stands first, so this one test tells whether any word is long
            // enough for the trigram index.
            if (utf8_length(words.front()) >= 3) {
                // Three characters make a trigram: the index answers, one phrase per word (all
                // of them must match); words too short for it are looked for in the folded copy.
                std::string match;
                // The quotes make each word a phrase, and a quote inside a word is doubled so that
                // it does not end the phrase. Searching "ron anejo xo" gives "anejo" "ron" here,
                // and "xo" is checked by the instr condition below.
                for (const std::string& w : words)
                    if (utf8_length(w) >= 3) match += (match.empty() ? "\"" : " \"") + replace_all(w, "\"", "\"\"") + "\"";
                where.push_back("p.producto_id IN (SELECT rowid FROM producto_fts WHERE producto_fts MATCH %s)");
                params.push_back(match);
                for (const std::string& w : words)
                    if (utf8_length(w) < 3) {
                        where.push_back("p.producto_id IN (SELECT producto_id FROM producto_busqueda WHERE "
                                        "instr(texto, %s) > 0)");
                        params.push_back(w);
                    }
            } else {
                // Fewer: a walk of the folded copy in name order, which stops once a page is full.
                // The conditions on `p` are written so that the engine keeps the outer join: as an
                // inner join it would first read every product into a filter, costing more than
                // the walk itself.
                sql = std::string(kProductSelect) +
                      " FROM producto_busqueda b LEFT JOIN producto p ON p.producto_id = b.producto_id "
                      "LEFT JOIN categoria c ON p.categoria_id = c.categoria_id";
                // This name also sets `walk` further down, which decides how the stock, category
                // and page conditions are written.
                name_col = "b.nombre";
                // instr looks for plain text, so % and _ need no escape here. The condition after
                // the loop drops entries of the copy whose product row is gone.
                for (const std::string& w : words) {
                    where.push_back("instr(b.texto, %s) > 0");
                    params.push_back(w);
                }
                where.push_back("coalesce(p.producto_id, 0) > 0");
            }
        } else if (plan && plan->way == MySQLSearchPlan::Way::Candidates) {
            // The products holding the rarest run, those of them whose folded text holds the
            // whole search, then the page of those in name order.
            std::string each_word;
            for (size_t k = 0; k < words.size(); ++k) each_word += " AND b.texto LIKE %s ESCAPE '!'";
            // DISTINCT is needed because a prefix can match several runs of the same product,
            // which would otherwise be listed once for each.
            sql = std::string(kProductSelect) +
                  " FROM (SELECT DISTINCT t.producto_id FROM producto_trigrama t JOIN producto_busqueda b ON "
                  "b.producto_id = t.producto_id WHERE t.trigrama " +
                  (plan->prefix ? "LIKE %s ESCAPE '!'" : "= %s") + each_word +
                  ") AS f JOIN producto p ON p.producto_id = f.producto_id "
                  "LEFT JOIN categoria c ON p.categoria_id = c.categoria_id";
            // The run comes before the words because its placeholder does. A prefix was escaped
            // and given its % in plan_mysql_search(), so it is bound as it is.
            params.push_back(plan->gram);
            for (const std::string& w : words) params.push_back("%" + like_escape(w) + "%");
        } else {
            // The columns' utf8mb4_unicode_ci collation ignores case and accents already.
            for (const std::string& w : raw_search_words(sel.search)) {
                std::string pattern = "%" + like_escape(w) + "%";
                where.push_back("(p.producto_nombre LIKE %s ESCAPE '!' OR p.producto_codigo LIKE %s ESCAPE '!')");
                // Pushed twice, once for the name and once for the code. Each word has its own
                // condition, so for "ron 750" one word may be in the name and the other in the
                // code.
                params.push_back(pattern);
                params.push_back(pattern);
            }
        }
    }
    // "+ 0" keeps the engine off the stock index: most products have stock, and walking that
    // index costs a random read per product where one pass over the table is several times faster.
    const bool walk = name_col == "b.nombre";
    // A null stock is left out in both forms: without the coalesce, NULL + 0 > 0 is not true
    // either.
    if (sel.sellable_only)
        where.push_back(walk ? "coalesce(p.producto_stock_total, 0) + 0 > 0" : "p.producto_stock_total + 0 > 0");
    // A list of categories takes precedence over the single one, and a single id of 0 means no
    // filter. select_from_copy() applies the same rule and must change together with this.
    if (!sel.category_ids.empty()) {
        std::string in;
        for (int64_t id : sel.category_ids) {
            in += in.empty() ? "%s" : ", %s";
            params.push_back(id);
        }
        where.push_back((walk ? "coalesce(p.categoria_id, 0) IN (" : "p.categoria_id IN (") + in + ")");
    } else if (sel.category_id && *sel.category_id != 0) {
        where.push_back(walk ? "coalesce(p.categoria_id, 0) = %s" : "p.categoria_id = %s");
        params.push_back(*sel.category_id);
    }
    const std::string id_col = walk ? "b.producto_id" : "p.producto_id";
    // The page starts after the last row already shown, given by name and id. After ("Ron", 7)
    // come "Ron" with id 9 and "Vodka" with id 2, but not "Ron" with id 3. This fits only rows
    // ordered by name and then id, which is why callers that page set tie_by_id.
    if (sel.after) {
        where.push_back("(" + name_col + " > %s OR (" + name_col + " = %s AND " + id_col + " > %s))");
        params.push_back(sel.after->first);
        params.push_back(sel.after->first);
        params.push_back(sel.after->second);
    }
    std::string order = " ORDER BY " + name_col + " ASC";
    if (sel.tie_by_id) order += ", " + id_col + " ASC";
    std::string conditions;
    for (size_t i = 0; i < where.size(); ++i) conditions += (i ? " AND " : " WHERE ") + where[i];
    // No limit, or a negative one, means all the rows.
    const bool bounded = sel.limit && *sel.limit >= 0;
    if (bounded) params.push_back(*sel.limit);
    // The conditions go inside the inner query, where only the product table is present, so they
    // may name columns of p but not of c. The outer ORDER BY is repeated because a join does not
    // promise to keep the inner order. The candidate search is left out of this form since it has
    // a FROM of its own.
    if (engine_ != "sqlite" && bounded && !(plan && plan->way == MySQLSearchPlan::Way::Candidates)) {
        // MySQL: the page's keys first, from the name index alone (it holds every column the
        // conditions read), then the page's rows.
        return std::string(kProductSelect) + " FROM (SELECT p.producto_id FROM producto p" + conditions +
               " ORDER BY p.producto_nombre ASC, p.producto_id ASC LIMIT %s) AS f "
               "JOIN producto p ON p.producto_id = f.producto_id "
               "LEFT JOIN categoria c ON p.categoria_id = c.categoria_id" +
               order;
    }
    return sql + conditions + order + (bounded ? " LIMIT %s" : "");
}

// The copy only tells which products match and in what order; the rows are read from the store for
// each page, so prices and stock are current. Without a value, the copy could not place the page's
// start and select() goes on to SQL; an empty list is a real answer.
std::optional<std::vector<Product>> ProductRepository::select_from_copy(UniversalConnection& conn,
                                                                       const CatalogueCopy& copy,
                                                                       const ProductSelection& sel) {
    size_t from = 0;
    if (sel.after) {
        // Only the id of the last row shown is used here, since its place in the copy already
        // settles the name order.
        auto rank = copy.rank_of(sel.after->second);
        if (!rank) return std::nullopt;
        from = *rank + 1;
    }
    const bool bounded = sel.limit && *sel.limit >= 0;
    // Without a limit the loop ends only when the copy is used up. A limit of 0 never enters it
    // and gives an empty page.
    const size_t want = bounded ? static_cast<size_t>(*sel.limit) : SIZE_MAX;
    const std::string folded = fold_search_text(sel.search);
    std::vector<int64_t> categories = sel.category_ids;
    if (categories.empty() && sel.category_id && *sel.category_id != 0) categories.push_back(*sel.category_id);
    std::vector<Product> out;
    // A page's worth of matches first; more (in growing steps) only when the stock filter
    // turned some away.
    size_t step = bounded ? std::max<size_t>(want, 32) : 512;
    while (out.size() < want && from < copy.size()) {
        size_t next = 0;
        // The scan also tells where it stopped, and the next round goes on from there, so no
        // product is looked at twice.
        std::vector<size_t> ranks = copy.scan(folded, categories, from, step, next);
        from = next;
        if (ranks.empty()) break;
        // The statement's length is rounded up to a few sizes (the last key repeated), so the
        // engine's cache of prepared statements keeps a handful.
        size_t slots = 16;
        while (slots < ranks.size()) slots *= 4;
        std::string sql = std::string(kProductColumns) + " WHERE p.producto_id IN (";
        Params params;
        for (size_t k = 0; k < slots; ++k) {
            sql += k ? ", %s" : "%s";
            params.push_back(copy.id(ranks[std::min(k, ranks.size() - 1)]));
        }
        sql += ")";
        // Stock is tested in the store and not on the copy, so a product that has just sold out
        // does not appear.
        if (sel.sellable_only) sql += " AND p.producto_stock_total + 0 > 0";
        // IN returns rows in no promised order; they are kept by id so that the loop over ranks
        // can put them back in the copy's order.
        std::map<int64_t, Product> rows;
        for (const Row& r : conn.execute(sql, params).fetchall()) {
            Product p = product_from_row(r);
            rows.emplace(p.id, std::move(p));
        }
        for (size_t rank : ranks) {
            auto it = rows.find(copy.id(rank));
            // The row was turned away by the stock test, or the product is no longer in the store.
            if (it == rows.end()) continue;
            out.push_back(std::move(it->second));
            if (out.size() == want) break;
        }
        // For a page of 20 the steps are 32, 64, 128 and so on. Growing them saves queries when
        // many matches have no stock, and the cap keeps the IN list bounded.
        step = std::min<size_t>(step * 2, 4096);
    }
    return out;
}

// The common path of the searched and paged lists. A search is answered from the catalogue copy
// when there is one and it can place the page's start. Otherwise MySQL, if its index is
// maintained, first gets a plan, and a plan of Nothing ends in an empty page. What remains goes
// through products_query().
std::vector<Product> ProductRepository::select(const ProductSelection& sel) {
    auto conn = get_connection();
    if (use_copy_ && !sel.search.empty()) {
        if (auto copy = search_index_->current(conn))
            if (auto page = select_from_copy(conn, *copy, sel)) return std::move(*page);
    }
    // Stays empty on SQLite, without a search or when the triggers are missing; products_query()
    // then compares the name and code columns directly.
    std::optional<MySQLSearchPlan> plan;
    if (engine_ != "sqlite" && !sel.search.empty() && mysql_search_index(conn)) {
        // The longest word picks the candidates; the others are checked on them.
        plan = plan_mysql_search(conn, words_of_search(sel.search).front());
        if (plan->way == MySQLSearchPlan::Way::Nothing) return {};
    }
    Params params;
    std::string sql = products_query(sel, params, plan ? &*plan : nullptr);
    return products_from_rows(conn.execute(sql, params).fetchall());
}

std::vector<Product> ProductRepository::get_products(const std::string& search, std::optional<int64_t> category_id,
                                                     std::optional<int64_t> limit) {
    // Both flags are off: products without stock are listed too, and no tie-break by id is asked
    // for, since this list is not continued from an earlier page.
    return select({search, category_id, std::nullopt, limit, false, false});
}

std::vector<Product> ProductRepository::get_sellable_page(const std::string& search,
                                                          std::optional<int64_t> category_id,
                                                          const std::optional<std::pair<std::string, int64_t>>& after,
                                                          int64_t limit) {
    // Asks for products in stock only, with equal names ordered by id. For the next page, `after`
    // must hold the name and id of the last product of the one before.
    return select({search, category_id, after, limit, true, true});
}

std::vector<Product> ProductRepository::get_products_page(const std::string& search,
                                                          const std::vector<int64_t>& category_ids,
                                                          const std::optional<std::pair<std::string, int64_t>>& after,
                                                          int64_t limit) {
    // Pages like get_sellable_page() but keeps products without stock and takes several
    // categories; an empty list means all of them.
    return select({search, std::nullopt, after, limit, false, true, category_ids});
}

// Writes the product and its opening movement in one transaction. Prices and margin are kept to 2
// decimals and stock to 3, so a stock of 2.3456 is stored as 2.346.
Result ProductRepository::add_product(const std::string& code, const std::string& name, double pi, double po,
                                      double s, const std::string& u, std::optional<int64_t> cid, double margin,
                                      std::optional<int64_t> usuario_id) {
    if (!all_finite({pi, po, s, margin})) return Result::failure(NOT_A_NUMBER);
    try {
        auto conn = get_connection();
        Transaction tx(conn);
        int64_t id = conn.execute(
            "INSERT INTO producto (producto_codigo, producto_nombre, producto_precio_compra, "
            "producto_precio_venta_1, producto_stock_total, producto_tipo_unidad, categoria_id, "
            "producto_margen_utilidad) VALUES (%s, %s, %s, %s, %s, %s, %s, %s)",
            {code, name, round_to(pi, 2), round_to(po, 2), round_to(s, 3), u, Value(cid), round_to(margin, 2)})
                         .lastrowid();
        // Rounded exactly like the stored stock; a movement of the raw figure would leave the
        // history a little off the product.
        write_stock_movement(conn, id, movement_type::OPENING, round_to(s, 3), {"", usuario_id, "Producto nuevo"});
        tx.commit();
        return Result::success("Ok");
    } catch (const std::exception& e) {
        // Must stay first in the handler: once the exception has become a Result, code around this
        // call that wants to run the work again can no longer see it.
        rethrow_if_retrying(e);
        logger_.error(std::string("Error al crear producto: ") + e.what());
        return Result::failure(fault_message(e));
    }
}

// Replaces every field with what is passed, and the stock is a new figure, not an amount to add.
// The movement takes the difference: going from 10 to 7.5 writes -2.5.
Result ProductRepository::update_product(int64_t id, const std::string& code, const std::string& name, double pi,
                                         double po, double s, const std::string& u, std::optional<int64_t> cid,
                                         double margin, std::optional<int64_t> usuario_id) {
    if (!all_finite({pi, po, s, margin})) return Result::failure(NOT_A_NUMBER);
    try {
        auto conn = get_connection();
        Transaction tx(conn);
        // Locked on MySQL until the commit, so a sale made at the same moment cannot slip between
        // this reading and the update and falsify the difference.
        const double before = stock_for_update(conn, id);
        conn.execute(
            "UPDATE producto SET producto_codigo = %s, producto_nombre = %s, producto_precio_compra = %s, "
            "producto_precio_venta_1 = %s, producto_stock_total = %s, producto_tipo_unidad = %s, "
            "categoria_id = %s, producto_margen_utilidad = %s WHERE producto_id = %s",
            {code, name, round_to(pi, 2), round_to(po, 2), round_to(s, 3), u, Value(cid), round_to(margin, 2), id});
        write_stock_movement(conn, id, movement_type::EDIT, round_to(s, 3) - before, {"", usuario_id, "Stock editado"});
        tx.commit();
        return Result::success("Ok");
    } catch (const std::exception& e) {
        rethrow_if_retrying(e);
        logger_.error(std::string("Error al actualizar producto: ") + e.what());
        return Result::failure(fault_message(e));
    }
}

namespace {

// Where other rows point at a product, in the words the refusal uses.
struct ProductReference {
    // Takes the product's id as its only placeholder and gives a row when a reference exists.
    const char* sql;
    // Put after "aparece en" in the refusal, so it must read well there and in a list made by
    // join_spanish().
    const char* what;
};
// A new table that points at products needs a line here, or delete_product() will not name it in
// its refusal.
const ProductReference kProductReferences[] = {
    {"SELECT 1 FROM venta_detalle WHERE producto_id = %s LIMIT 1", "ventas registradas"},
    {"SELECT 1 FROM receta WHERE producto_id = %s LIMIT 1", "una receta"},
    {"SELECT 1 FROM receta_detalle WHERE insumo_id = %s LIMIT 1", "los ingredientes de una receta"},
    {"SELECT 1 FROM licoreria_deposito WHERE producto_id = %s LIMIT 1", "depósitos de clientes"},
    {"SELECT 1 FROM restaurante_orden_detalle WHERE producto_id = %s LIMIT 1", "órdenes del restaurante"},
};

// One part stands alone, two are joined by " y ", and three read "a, b y c".
std::string join_spanish(const std::vector<std::string>& parts) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += i + 1 == parts.size() ? " y " : ", ";
        out += parts[i];
    }
    return out;
}

// A margin on the selling price, as the product form computes the price from it.
double margin_of(double cost, double price) {
    // Avoids a division by zero; a product without a price has a margin of 0.
    if (price <= 0) return 0;
    // A share of the price, not of the cost: a cost of 6 and a price of 10 give 40. A cost above
    // the price gives a negative margin.
    return round_to((price - cost) / price * 100.0, 2);
}

}  // namespace

// Deletes only a product nothing refers to. All the references are collected before refusing, so
// the message names every place at once, and the checks run in the same transaction as the delete.
Result ProductRepository::delete_product(int64_t id) {
    Result r = store_writes::in_transaction(*this, "Ok", [&](UniversalConnection& conn) {
        std::vector<std::string> used_in;
        for (const auto& ref : kProductReferences)
            if (conn.execute(ref.sql, {id}).fetchone()) used_in.push_back(ref.what);
        if (!used_in.empty()) {
            auto row = conn.execute("SELECT producto_nombre FROM producto WHERE producto_id = %s", {id}).fetchone();
            std::string name = row ? (*row)[0].as_text() : std::to_string(id);
            throw std::runtime_error("No se puede eliminar «" + name + "»: aparece en " + join_spanish(used_in) +
                                     ". Si ya no lo vende, deje su stock en 0.");
        }
        conn.execute("DELETE FROM producto WHERE producto_id = %s", {id});
    });
    if (!r.ok) logger_.error("Error al eliminar producto: " + r.message);
    return r;
}

// Adds or updates products by code, all rows or none. Rows are taken in chunks of 400, whose codes
// are looked up in one query. A product that is found is updated at once; a new one waits in
// `pending`, which is written when it reaches 200, at the end of the chunk and before any lookup
// of a single code. Refusals carry the line of the row, and `progress` hears of the work every 250
// rows and at the end.
ImportOutcome ProductRepository::import_products(const std::vector<CatalogueRow>& rows,
                                                const std::function<void(size_t, size_t)>& progress,
                                                std::optional<int64_t> usuario_id) {
    ImportOutcome out;
    // All the rows are checked before the transaction starts, so a bad number is refused without
    // touching the store.
    for (const auto& row : rows) {
        if (!all_finite({row.purchase_price, row.selling_price, row.stock})) {
            out.message = "Fila " + std::to_string(row.line) + ": " + NOT_A_NUMBER;
            return out;
        }
    }
    Result r = store_writes::in_transaction(*this, "", [&](UniversalConnection& conn) {
        // Reset inside the lambda, so the counts would start again from zero if the transaction
        // were run once more.
        out.added = out.updated = out.categories_created = 0;
        // Categories by name, letter case aside; the first of equal names wins.
        std::map<std::string, int64_t> categories;
        for (const auto& c :
             conn.execute("SELECT categoria_id, categoria_nombre FROM categoria ORDER BY categoria_id").fetchall())
            categories.emplace(to_lower(trim(c[1].as_text())), c[0].as_int());
        // A row's category id, creating the category the first time its name appears.
        auto category_of = [&](const CatalogueRow& row) -> Value {
            // A category that is given but blank reads as null and clears the category of a
            // product being updated. A row without any category also gives null here, but the
            // update then leaves that column alone.
            if (!row.category || trim(*row.category).empty()) return Value();
            std::string name = trim(*row.category);
            auto it = categories.find(to_lower(name));
            // The new category joins the map at once, so "Rones" on one row and "rones" on a later
            // one create a single category.
            if (it == categories.end()) {
                int64_t id = conn.execute("INSERT INTO categoria (categoria_nombre, categoria_ubicacion) VALUES (%s, %s)",
                                          {name, std::string()})
                                 .lastrowid();
                it = categories.emplace(to_lower(name), id).first;
                ++out.categories_created;
            }
            return Value(it->second);
        };
        // The "Fila " prefix made here is what the handler at the end of the row loop tests for;
        // the two must change together.
        auto fail_at = [](const CatalogueRow& row, const std::exception& e) {
            return std::runtime_error("Fila " + std::to_string(row.line) + ": " + e.what());
        };
        const std::string insert_head =
            "INSERT INTO producto (producto_codigo, producto_nombre, producto_precio_compra, producto_precio_venta_1, "
            "producto_stock_total, producto_tipo_unidad, categoria_id, producto_margen_utilidad, producto_impuesto, "
            "exento_iva) VALUES ";
        const std::string one_value = "(%s, %s, %s, %s, %s, %s, %s, %s, %s, %s)";
        // Read once for the whole import, and used for new products whose row gives no tax
        // category.
        const char default_iva = default_tax_category(conn);
        // New products go in many to a statement; a statement the engine refuses is tried again row
        // by row (a refused statement leaves the transaction as it was), so the message names the row.
        std::vector<std::pair<const CatalogueRow*, Params>> pending;
        auto flush_inserts = [&] {
            if (pending.empty()) return;
            std::string sql = insert_head;
            Params params;
            for (size_t i = 0; i < pending.size(); ++i) {
                sql += (i ? ", " : "") + one_value;
                // Each row adds its 10 values in the order of the columns, so a full batch of 200
                // binds 2000.
                params.insert(params.end(), pending[i].second.begin(), pending[i].second.end());
            }
            try {
                conn.execute(sql, params);
            } catch (const std::exception&) {
                for (const auto& [row, p] : pending) {
                    try {
                        conn.execute(insert_head + one_value, p);
                    } catch (const std::exception& e) {
                        throw fail_at(*row, e);
                    }
                }
            }
            // Counted only after the write. Rows that went in one by one count the same, since a
            // row that fails there throws.
            out.added += static_cast<int64_t>(pending.size());
            pending.clear();
        };
        // The code below reads these columns by position, such as 4 for the margin and 6 for the
        // stock, so a change of order here must be followed there.
        const std::string lookup_columns =
            "SELECT producto_id, producto_codigo, producto_precio_compra, producto_precio_venta_1, "
            "producto_margen_utilidad, producto_nombre, producto_stock_total, producto_tipo_unidad, categoria_id, producto_impuesto "
            "FROM producto WHERE producto_codigo ";
        std::map<std::string, bool> seen;  // codes of this import already written
        constexpr size_t kChunk = 400;
        constexpr size_t kInsertBatch = 200;
        size_t done = 0;
        for (size_t start = 0; start < rows.size(); start += kChunk) {
            const size_t stop = std::min(rows.size(), start + kChunk);
            // The chunk's products already in the store, in one query.
            std::string sql = lookup_columns + "IN (";
            Params codes;
            for (size_t i = start; i < stop; ++i) {
                sql += i > start ? ", %s" : "%s";
                codes.push_back(rows[i].code);
            }
            sql += ")";
            std::map<std::string, Row> existing;
            Rows fetched = conn.execute(sql, codes).fetchall();
            for (auto& f : fetched) existing.emplace(f[1].as_text(), f);
            // If the chunk asks for "abc" and "XYZ" and the store returns "ABC" and "XYZ", two
            // rows came back but only one is an exact match, so the chunk is marked inexact.
            size_t exact = 0;
            for (size_t i = start; i < stop; ++i) exact += existing.count(rows[i].code);
            // A case-insensitive collation (MariaDB) may match a code that is not spelled the same:
            // those rows, and codes this import already wrote, ask the engine one by one.
            const bool inexact = fetched.size() > exact;
            for (size_t i = start; i < stop; ++i) {
                const CatalogueRow& row = rows[i];
                try {
                    std::optional<Row> found;
                    // The chunk's lookup is out of date for a code this import has already
                    // written, so such a row is read again from the store.
                    if (auto it = existing.find(row.code); it != existing.end() && !seen.count(row.code)) {
                        found = it->second;
                    } else if (inexact || seen.count(row.code)) {
                        // The waiting inserts must be in the store before this lookup. With "A1"
                        // on two rows, the first may still be pending, and without the flush the
                        // second would be inserted too and not update it.
                        flush_inserts();
                        found = conn.execute(lookup_columns + "= %s", {row.code}).fetchone();
                    }
                    seen[row.code] = true;
                    Value cid = category_of(row);
                    double pi = round_to(row.purchase_price, 2), po = round_to(row.selling_price, 2);
                    double stock = round_to(row.stock, 3);
                    // Stored prices of 6 and 10 with a typed margin of 35 keep the 35 when the row
                    // brings 6 and 10 again. If it brings 7 and 10, the margin becomes 30.
                    if (found) {
                        // Unchanged prices keep the margin the operator typed; new prices bring their own.
                        double margin = (*found)[2].as_double() == pi && (*found)[3].as_double() == po
                                            ? (*found)[4].as_double()
                                            : margin_of(pi, po);
                        // A row exactly as stored is not written: no row, index or trigger is touched.
                        const Row& f = *found;
                        // A null column never counts as equal, so such a row is written and gets a
                        // real value.
                        auto same_text = [](const Value& v, const std::string& s) { return !v.is_null() && v.as_text() == s; };
                        auto same_number = [](const Value& v, double d) { return !v.is_null() && v.as_double() == d; };
                        // The unit, category and tax count only when the row gives them: one left
                        // out is not a difference.
                        const bool unchanged =
                            same_text(f[1], row.code) && same_text(f[5], row.name) && same_number(f[2], pi) &&
                            same_number(f[3], po) && same_number(f[6], stock) && same_number(f[4], margin) &&
                            (!row.unit || same_text(f[7], *row.unit)) &&
                            (!row.category || (cid.is_null() ? f[8].is_null() : !f[8].is_null() && f[8].as_int() == cid.as_int())) &&
                            (!row.iva || same_text(f[9], std::string(1, *row.iva)));
                        if (unchanged) {
                            // An unchanged row still counts as updated, so the figures in the
                            // final message add up to the rows received. The progress step is
                            // repeated here because `continue` skips the one at the end of the
                            // loop.
                            ++out.updated;
                            ++done;
                            if (progress && (done % 250 == 0 || done == rows.size())) progress(done, rows.size());
                            continue;
                        }
                        std::string upd =
                            "UPDATE producto SET producto_codigo = %s, producto_nombre = %s, producto_precio_compra = "
                            "%s, producto_precio_venta_1 = %s, producto_stock_total = %s, producto_margen_utilidad = %s";
                        Params params{row.code, row.name, pi, po, stock, margin};
                        // Optional columns are written only when the row has them, so a catalogue
                        // without units leaves the stored ones alone. Each value is pushed
                        // together with its text, and the id goes last, for the WHERE.
                        if (row.unit) {
                            upd += ", producto_tipo_unidad = %s";
                            params.push_back(*row.unit);
                        }
                        if (row.category) {
                            upd += ", categoria_id = %s";
                            params.push_back(cid);
                        }
                        if (row.iva) {
                            upd += ", producto_impuesto = %s, exento_iva = %s";
                            params.push_back(std::string(1, *row.iva));
                            // The flag follows the letter, so the two tax columns never disagree:
                            // 'E' stores 1 and any other letter 0.
                            params.push_back(*row.iva == 'E' ? 1 : 0);
                        }
                        upd += " WHERE producto_id = %s";
                        params.push_back((*found)[0].as_int());
                        conn.execute(upd, params);
                        const Value& had = (*found)[6];
                        // The movement is the difference and not the new figure: 4 in stock and 10
                        // in the row write 6. A null stock counts as 0.
                        write_stock_movement(conn, (*found)[0].as_int(), movement_type::IMPORT,
                                             stock - (had.is_null() ? 0.0 : had.as_double()),
                                             {"", usuario_id, "Importación de catálogo"});
                        ++out.updated;
                    } else {
                        const char iva = row.iva.value_or(default_iva);
                        // Keeps a pointer to the row for the error message, which is fine because
                        // `rows` outlives the transaction.
                        pending.push_back({&row, Params{row.code, row.name, pi, po, stock, row.unit.value_or("Unidad"),
                                                        cid, margin_of(pi, po), std::string(1, iva), iva == 'E' ? 1 : 0}});
                        if (pending.size() >= kInsertBatch) flush_inserts();
                    }
                } catch (const std::runtime_error& e) {
                    // A flush can fail on an earlier row than the current one, and its message
                    // already names that row. Passing it on as it is avoids blaming this row or
                    // putting two prefixes on the message.
                    if (std::string_view(e.what()).rfind("Fila ", 0) == 0) throw;
                    throw fail_at(row, e);
                } catch (const std::exception& e) {
                    throw fail_at(row, e);
                }
                ++done;
                if (progress && (done % 250 == 0 || done == rows.size())) progress(done, rows.size());
            }
            // Leaves nothing pending between chunks, so the opening movements below are written
            // when every new product is already in the store.
            flush_inserts();
        }
        // The new products' opening stock, in one statement.
        write_missing_opening_movements(conn, usuario_id, "Importación de catálogo");
    });
    if (!r.ok) {
        logger_.error("Error al importar productos: " + r.message);
        // The counts gathered before the failure describe work that was not kept, so the caller
        // gets a fresh outcome with only the message.
        out = ImportOutcome{};
        out.message = r.message;
        return out;
    }
    out.ok = true;
    out.message = "Se importaron " + std::to_string(out.added + out.updated) + " productos: " +
                  std::to_string(out.added) + " nuevos y " + std::to_string(out.updated) + " actualizados.";
    if (out.categories_created > 0)
        out.message += " Categorías creadas: " + std::to_string(out.categories_created) + ".";
    return out;
}

// Values the stock at purchase price: 10 units bought at 3.50 add 35, and a null price or stock
// adds nothing. The low stock count uses the same condition as get_low_stock_list().
ProductRepository::CatalogueTotals ProductRepository::get_catalogue_totals() {
    auto conn = get_connection();
    auto row = conn.execute("SELECT COUNT(*), SUM(COALESCE(p.producto_precio_compra, 0) * COALESCE(p.producto_stock_total, 0)), "
                            "SUM(CASE WHEN " + low_stock_condition("p") + " THEN 1 ELSE 0 END) FROM producto p")
                   .fetchone();
    CatalogueTotals t;
    if (row) {
        t.products = (*row)[0].as_int();
        // SUM over an empty table gives NULL, not 0, which is why both sums are tested.
        t.value = (*row)[1].is_null() ? 0.0 : (*row)[1].as_double();
        t.low_stock = (*row)[2].is_null() ? 0 : (*row)[2].as_int();
    }
    return t;
}

// Compares with one threshold for all products and strictly below it, unlike get_low_stock_list(),
// which uses each product's own minimum and includes it. With a threshold of 5, a product with
// exactly 5 is not listed here.
std::vector<Product> ProductRepository::get_low_stock_products(double threshold) {
    auto conn = get_connection();
    return products_from_rows(conn
        .execute(std::string(kProductColumns) +
                     " WHERE COALESCE(p.producto_stock_total, 0) < %s ORDER BY p.producto_nombre ASC",
                 {threshold})
        .fetchall());
}

// Shares its condition with the count in get_catalogue_totals(), so the list and the figure follow
// the same rule.
std::vector<Product> ProductRepository::get_low_stock_list() {
    auto conn = get_connection();
    return products_from_rows(
        conn.execute(std::string(kProductColumns) + " WHERE " + low_stock_condition("p") + " ORDER BY p.producto_nombre ASC")
            .fetchall());
}

// An id with no product is absent from the map, while a product with a null stock is there with 0,
// so callers can tell the two apart.
std::map<int64_t, double> ProductRepository::get_stocks(const std::vector<int64_t>& ids) {
    std::map<int64_t, double> out;
    // Without this the query would hold an empty "IN ()", which MySQL rejects.
    if (ids.empty()) return out;
    std::string sql = "SELECT producto_id, producto_stock_total FROM producto WHERE producto_id IN (";
    Params params;
    for (size_t i = 0; i < ids.size(); ++i) {
        sql += i ? ", %s" : "%s";
        params.push_back(ids[i]);
    }
    sql += ")";
    auto conn = get_connection();
    for (const Row& r : conn.execute(sql, params).fetchall())
        out[r[0].as_int()] = r[1].is_null() ? 0.0 : r[1].as_double();
    return out;
}

// Gives 0 for an unknown product as well; get_stocks() is the one that shows the difference.
double ProductRepository::get_stock(int64_t product_id) {
    auto conn = get_connection();
    auto row = conn.execute("SELECT producto_stock_total FROM producto WHERE producto_id = %s", {product_id})
                   .fetchone();
    return row ? (*row)[0].as_double() : 0.0;
}

// Sets the stock to a given figure, where add_to_stock() moves it by an amount. The old stock is
// read under the lock first, so the movement holds the true difference: from 8 to 5 writes -3.
Result ProductRepository::update_stock(int64_t product_id, double new_stock, std::optional<int64_t> usuario_id) {
    if (!std::isfinite(new_stock)) return Result::failure(NOT_A_NUMBER);
    try {
        auto conn = get_connection();
        Transaction tx(conn);
        const double before = stock_for_update(conn, product_id);
        conn.execute("UPDATE producto SET producto_stock_total = %s WHERE producto_id = %s", {new_stock, product_id});
        write_stock_movement(conn, product_id, movement_type::EDIT, new_stock - before, {"", usuario_id, "Stock editado"});
        tx.commit();
        return Result::success("Ok");
    } catch (const std::exception& e) {
        logger_.error(std::string("Error al actualizar stock: ") + e.what());
        return Result::failure(fault_message(e));
    }
}

// Tests and changes the stock in a single UPDATE, so two terminals cannot both take the last
// units. Taking 3 from a stock of 2 would leave -1: the WHERE rejects it, no row changes, and the
// second query finds the -1 and reports WouldGoNegative. The rounding matters at zero, where 0.3 -
// 0.1 - 0.2 leaves a tiny negative number in doubles.
ProductRepository::AdjustOutcome ProductRepository::add_to_stock(int64_t product_id, double delta,
                                                                 const MovementNote& note) {
    // Thrown, because AdjustOutcome is for what the store answers and this is refused before
    // asking it.
    if (!std::isfinite(delta)) throw DbError(NOT_A_NUMBER);
    double q = round_to(delta, 3);
    auto conn = get_connection();
    Transaction tx(conn);
    auto cur = conn.execute(
        "UPDATE producto SET producto_stock_total = ROUND(producto_stock_total + %s, 3) "
        "WHERE producto_id = %s AND ROUND(producto_stock_total + %s, 3) >= 0",
        {q, product_id, q});
    AdjustOutcome outcome = AdjustOutcome::Applied;
    if (cur.rowcount() <= 0) {
        // MySQL counts a row whose value did not change as untouched, so look again.
        auto row = conn.execute("SELECT ROUND(producto_stock_total + %s, 3) FROM producto WHERE producto_id = %s",
                                {q, product_id})
                       .fetchone();
        // If neither case holds, the row was there and only its value stayed the same, as with an
        // amount of 0, so the outcome remains Applied.
        if (!row) outcome = AdjustOutcome::NoSuchProduct;
        else if ((*row)[0].as_double() < 0) outcome = AdjustOutcome::WouldGoNegative;
    }
    // A refused adjustment leaves no movement; an applied one records the rounded amount that went
    // into the stock.
    if (outcome == AdjustOutcome::Applied) write_stock_movement(conn, product_id, movement_type::ADJUSTMENT, q, note);
    tx.commit();
    return outcome;
}

// Changes the price column alone: the stored margin stays as it was, and no movement is written
// because the stock does not change.
Result ProductRepository::update_selling_price(int64_t product_id, double new_price) {
    if (!std::isfinite(new_price)) return Result::failure(NOT_A_NUMBER);
    try {
        auto conn = get_connection();
        Transaction tx(conn);
        // The product is looked up first because MySQL also reports no row changed when the price
        // is the same, so the row count could not tell that case from an unknown id. Nothing has
        // been written when this returns early.
        if (!conn.execute("SELECT producto_id FROM producto WHERE producto_id = %s", {product_id}).fetchone())
            return Result::failure("El producto " + std::to_string(product_id) + " no existe.");
        conn.execute("UPDATE producto SET producto_precio_venta_1 = %s WHERE producto_id = %s",
                     {new_price, product_id});
        tx.commit();
        return Result::success("Precio actualizado correctamente");
    } catch (const std::exception& e) {
        logger_.error(std::string("Error al actualizar precio: ") + e.what());
        return Result::failure(fault_message(e));
    }
}

}  // namespace vendara
