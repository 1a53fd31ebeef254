#pragma once
#include <string>

#include "db/connection.h"

namespace vendara {

// A counter of catalogue changes: one row of `catalogo_version`, raised by triggers whenever a
// product is added or removed or its name, code or category change (a sale's stock update leaves
// it alone). A copy of the catalogue held in memory is current while the counter is what it was
// when the copy was read, whatever program or terminal writes the products.
inline constexpr const char* CATALOGUE_VERSION_TABLE = "catalogo_version";
inline constexpr const char* CATALOGUE_VERSION_TRIGGERS[] = {"catalogo_version_insert", "catalogo_version_delete",
                                                             "catalogo_version_update"};

// Its row and its triggers (made anew on SQLite, made where missing on MySQL). A server that
// refuses triggers (an account without the right) leaves none behind: the copy is then not used.
void ensure_catalogue_version(UniversalConnection& conn);

// Whether the three triggers stand, so the counter can be trusted.
bool catalogue_version_kept(UniversalConnection& conn);

}  // namespace vendara
