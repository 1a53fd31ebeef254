#pragma once
#include <filesystem>

#include "db/connection.h"

namespace vendara {

// Each connection() opens the file anew: busy timeout 5 s, foreign keys off. Writes open a
// transaction implicitly (taking the write lock at once) that lasts until commit/rollback.
class SQLiteSource : public ConnectionSource {
public:
    explicit SQLiteSource(std::filesystem::path path) : path_(std::move(path)) {}
    std::unique_ptr<RawConnection> connection() override;
    std::string engine() const override { return "sqlite"; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Opens one raw SQLite connection with the per-connection settings applied.
std::unique_ptr<RawConnection> open_sqlite(const std::filesystem::path& path);

}  // namespace vendara
