#pragma once
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vendara {

// The rate pages and monitors the program asks for (ids as the rate service names them).
namespace rate_pages {
inline constexpr const char* BCV = "bcv";
inline constexpr const char* ENPARALELOVZLA = "enparalelovzla";
inline constexpr const char* CRIPTODOLAR = "criptodolar";
inline constexpr const char* EXCHANGEMONITOR = "exchangemonitor";
inline constexpr const char* ALCAMBIO = "alcambio";
inline constexpr const char* ITALCAMBIO = "italcambio";
}  // namespace rate_pages

// One monitor of a rate page. `price` is empty when the page publishes no usable number.
struct Monitor {
    std::string key;
    std::string title;
    std::optional<double> price;
};

// The service did not answer, answered with another status than 200, or sent something that
// is not the documented JSON.
class RateSourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Client of the rate-page service described in docs/rate_api.md:
//   GET {base}/api/v1/pages/{page}/monitors        -> {"page": ..., "monitors": [Monitor, ...]}
//   GET {base}/api/v1/pages/{page}/monitors/{key}  -> {"page": ..., "monitor": Monitor}
class RateMonitorClient {
public:
    explicit RateMonitorClient(std::string base_url, std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // Every monitor the page publishes, in the page's order. Throws RateSourceError.
    std::vector<Monitor> get_monitors(const std::string& page) const;
    // One named monitor of a page. Throws RateSourceError (also for an unknown page or key).
    Monitor get_monitor(const std::string& page, const std::string& key) const;

private:
    nlohmann::json get(const std::string& path) const;
    std::string base_url_;
    std::chrono::milliseconds timeout_;
};

// A monitor object of the service; a price given as a number or as numeric text is read,
// anything else (null, missing, other text) leaves it empty. Throws RateSourceError when the
// object has no text "key".
Monitor monitor_from_json(const nlohmann::json& j);

}  // namespace vendara
