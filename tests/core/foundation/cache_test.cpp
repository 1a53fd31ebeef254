/*
 * Checks that the cache returns typed values until their time to live runs out, forgets them on
 * remove or clear, and hands out whole values while several threads write, read and remove the
 * same key.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "db/simple_cache.h"

using vendara::SimpleCache;

TEST(SimpleCache, StoresUntilExpiryThenForgets) {
    SimpleCache cache(300);
    cache.set("tasa_dolar", 36.5);
    EXPECT_EQ(cache.get_as<double>("tasa_dolar"), 36.5);
    // The third argument is this entry's own life in seconds, in place of the cache's 300: 0.05 s
    // is well past after the 120 ms sleep, while tasa_dolar remains.
    cache.set("short", std::string("x"), 0.05);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_FALSE(cache.get("short").has_value());
    EXPECT_FALSE(cache.get("short").has_value());  // still gone on a second read
    EXPECT_EQ(cache.get_as<double>("tasa_dolar"), 36.5);
}

TEST(SimpleCache, RemoveAndClear) {
    SimpleCache cache;
    EXPECT_DOUBLE_EQ(cache.default_ttl(), 300);
    cache.set("a", 1);
    cache.set("b", 2);
    cache.remove("a");
    cache.remove("missing");
    EXPECT_FALSE(cache.get("a").has_value());
    EXPECT_EQ(cache.get_as<int>("b"), 2);
    cache.clear();
    EXPECT_FALSE(cache.get("b").has_value());
    EXPECT_FALSE(cache.get_as<double>("b").has_value());
}

TEST(SimpleCache, ConcurrentWritersAndReadersSeeWholeValues) {
    SimpleCache cache;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                // Each thread writes 64 copies of its own letter, thread 3 writing "ddd…", so a
                // value mixed from two writers would show a second letter.
                cache.set("k", std::string(64, static_cast<char>('a' + t)));
                // Another thread may have removed it meanwhile; what is read is never torn.
                auto v = cache.get_as<std::string>("k");
                if (!v) continue;
                ASSERT_EQ(v->size(), 64u);
                ASSERT_EQ(v->find_first_not_of((*v)[0]), std::string::npos);
                if (i % 100 == 0) cache.remove("k");
            }
        });
    }
    for (auto& th : threads) th.join();
}
