#pragma once
#include <filesystem>
#include <system_error>
#include <utility>

namespace vendara {

// A file being written goes under "<name>.part" first and takes its own name only once it is
// whole, so that a copy cut short never looks like a finished one.
inline std::filesystem::path partial_path(const std::filesystem::path& target) {
    std::filesystem::path tmp = target;
    tmp += ".part";
    return tmp;
}

// Removes a file when it goes, unless `keep()` was called: what a failed write leaves behind.
class RemoveUnlessKept {
public:
    explicit RemoveUnlessKept(std::filesystem::path p) : path_(std::move(p)) {}
    RemoveUnlessKept(RemoveUnlessKept&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
    RemoveUnlessKept(const RemoveUnlessKept&) = delete;
    RemoveUnlessKept& operator=(const RemoveUnlessKept&) = delete;
    ~RemoveUnlessKept() {
        if (path_.empty()) return;
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    void keep() { path_.clear(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace vendara
