/*
 * Builds the list anew on each call, pairing every query with the label of its group; groups and
 * terms keep the order written here, and nothing is deduplicated.
 */
#pragma once
// The terms the search measurements type: common words, rare words, code prefixes, terms that
// match nothing and two-word queries, over the generator's catalogue (generate_data.cpp).
#include <string>
#include <vector>

namespace vendara::bench {

struct SearchTerm {
    std::string text;
    // Points at the string literal passed to add, which lives for the whole run, so copies of a
    // term can share it and nothing frees it.
    const char* kind;
};

inline std::vector<SearchTerm> search_terms() {
    std::vector<SearchTerm> out;
    auto add = [&](const char* kind, std::initializer_list<const char*> terms) {
        for (const char* t : terms) out.push_back({t, kind});
    };
    add("common", {"harina", "arroz", "azucar", "aceite", "leche", "cafe", "pasta", "galleta", "jabon", "champu",
                   "ron", "whisky", "cerveza", "refresco", "queso", "jamon", "mantequilla", "atun", "sardina",
                   "mayonesa", "salsa", "detergente", "cloro", "papel", "pan", "avena", "chocolate", "caraotas",
                   "lentejas", "vino", "agua", "jugo", "yogur", "huevos", "hielo", "polar", "mavesa", "primor",
                   "la lucha", "santa teresa", "cacique", "nestle", "kraft", "alfonzo", "del monte", "coposa",
                   "diablitos", "pampero", "regional", "1 kg", "500 g", "355 ml", "750 ml", "x6", "12 und"});
    add("short", {"a", "h", "ha", "har", "ca", "caf", "r", "ro", "1", "12"});
    add("accented", {"azúcar", "jabón", "champú", "atún", "café", "NESTLÉ", "CHARCUTERÍA"});
    add("rare", {"#54321", "#99999", "#100000", "#12345", "#5432", "#7777", "#31415", "#2718"});
    // Both thirteen-digit codes start with 7590000, so the entries from 7 up to 7590000 lengthen
    // one shared prefix; 0054321 is instead the last seven digits of the first full code.
    add("code", {"7", "75", "759", "7590", "759000", "7590000", "75900001", "759000012", "7590000054321",
                 "7590000099999", "0054321"});
    // The words polar and ron each stand alone in the common group; here they are joined in one
    // query.
    add("none", {"zzz", "xylofono", "75900005", "qwerty", "harina de trigo integral", "#1000001", "polar ron", "zz",
                 "wq", "kiwi"});
    add("two words", {"harina de", "harina de maiz", "ron santa", "queso kraft", "leche 1 l", "cafe nestle",
                      "arroz primor", "aceite mavesa 1 l", "papel higienico", "servicio de hielo"});
    return out;
}

}  // namespace vendara::bench
