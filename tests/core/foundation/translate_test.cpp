#include <gtest/gtest.h>

#include "db/translate.h"

using vendara::translate_statement;

TEST(Translate, StatementsForEachEngine) {
    struct Case {
        const char* in;
        const char* sqlite;
        const char* mysql;
    } cases[] = {
        {"", "", ""},
        {"begin transaction ", "BEGIN TRANSACTION", "START TRANSACTION"},
        {"BEGIN TRANSACTION", "BEGIN TRANSACTION", "START TRANSACTION"},
        {"SELECT * FROM t WHERE a = %s AND b = ?", "SELECT * FROM t WHERE a = ? AND b = ?",
         "SELECT * FROM t WHERE a = %s AND b = %s"},
        {"SELECT CONCAT(c.nombre, ' ', c.apellido) FROM c", "SELECT c.nombre || ' ' || c.apellido FROM c",
         "SELECT CONCAT(c.nombre, ' ', c.apellido) FROM c"},
        {"SELECT concat(a,b), CONCAT(x, y) FROM t", "SELECT a || b, x || y FROM t", "SELECT concat(a,b), CONCAT(x, y) FROM t"},
        // Purely textual: a placeholder inside a quoted string is replaced too.
        {"SELECT '%s?'", "SELECT '??'", "SELECT '%s%s'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(translate_statement(c.in, "sqlite"), c.sqlite) << c.in;
        EXPECT_EQ(translate_statement(c.in, "mysql"), c.mysql) << c.in;
    }
}
