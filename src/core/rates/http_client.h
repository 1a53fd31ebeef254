#pragma once
#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace vendara {

// A failed request: the kind tells a timeout from a refused connection or a bad address.
class HttpError : public std::runtime_error {
public:
    enum class Kind { Timeout, Connect, Scheme, TooLarge, Other };
    HttpError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

struct HttpOptions {
    // Both limits bound one request; the total one includes connecting and reading the body.
    std::chrono::milliseconds connect_timeout{5000};
    std::chrono::milliseconds total_timeout{5000};
    // Only these schemes are ever contacted, for the first request and for every redirect.
    bool https_only = false;
    bool follow_redirects = true;
    std::size_t max_body_bytes = 4 * 1024 * 1024;
};

struct HttpResponse {
    long status = 0;
    std::string body;
};

// GET over libcurl. Any answer with a status comes back (a 404 or 500 is not an error);
// a request that never got an answer throws HttpError. Safe to call from any thread.
HttpResponse http_get(const std::string& url, const HttpOptions& options = {});

// The body as JSON; throws nlohmann::json::parse_error on text that is not JSON.
nlohmann::json parse_json_body(const HttpResponse& response);

// A path segment with every byte outside [A-Za-z0-9-._~] percent-encoded, so a name cannot
// reach another path or a query.
std::string url_segment(const std::string& text);

// "https://host:port/a" -> "https"; lower case; empty when the text has no scheme.
std::string url_scheme(const std::string& url);
// The host part of an absolute URL, lower case, without brackets or port.
std::string url_host(const std::string& url);

}  // namespace vendara
