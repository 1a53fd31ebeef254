#pragma once
#include <any>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace vendara {

// Key → value with an expiry; every operation is atomic, as the GUI and the rate thread share it.
class SimpleCache {
public:
    explicit SimpleCache(double default_ttl_s = 300) : default_ttl_(default_ttl_s) {}

    void set(const std::string& key, std::any value, std::optional<double> ttl_s = std::nullopt);
    // The value, or empty when absent or expired (an expired entry is removed now).
    std::any get(const std::string& key);
    template <class T>
    std::optional<T> get_as(const std::string& key) {
        std::any v = get(key);
        if (auto p = std::any_cast<T>(&v)) return *p;
        return std::nullopt;
    }
    void remove(const std::string& key);  // "delete" is a C++ keyword
    void clear();
    double default_ttl() const { return default_ttl_; }

private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        std::any value;
        Clock::time_point expires;
    };
    double default_ttl_;
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> map_;
};

}  // namespace vendara
