/*
 * Runs blocking GET requests over libcurl and holds the helpers that split URLs or encode a piece
 * of one. http_get checks the scheme before it creates a handle, collects the body through
 * write_body into a Sink on its own stack, and turns curl failures into HttpError by way of
 * kind_of. Each request has its own handle and Sink, so concurrent calls share only the one-time
 * setup in global_init.
 */
#include "rates/http_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "util/constants.h"
#include "util/strings.h"

namespace vendara {

namespace {

// Requests may start on several threads at once; call_once makes the others wait until libcurl's
// process-wide setup has finished.
void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Carries the size limit into the C callback and brings back the body, along with the reason for a
// stop that curl itself reports only as a write error.
struct Sink {
    std::string body;
    std::size_t limit = 0;
    bool too_large = false;
};

size_t write_body(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    size_t n = size * count;
    // Checked before appending, so body never grows past limit; a body of exactly limit bytes is
    // accepted.
    if (sink->body.size() + n > sink->limit) {
        sink->too_large = true;
        return 0;  // makes curl stop with CURLE_WRITE_ERROR
    }
    sink->body.append(data, n);
    return n;
}

// TooLarge has no code here because http_get reads it from the Sink. A redirect to a scheme
// outside the permitted list ends as Scheme, too many redirects as Other.
HttpError::Kind kind_of(CURLcode code) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT: return HttpError::Kind::Timeout;
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return HttpError::Kind::Connect;
        case CURLE_UNSUPPORTED_PROTOCOL: return HttpError::Kind::Scheme;
        default: return HttpError::Kind::Other;
    }
}

}  // namespace

std::string url_scheme(const std::string& url) {
    auto pos = url.find("://");
    if (pos == std::string::npos) return {};
    return to_lower(url.substr(0, pos));
}

std::string url_host(const std::string& url) {
    auto start = url.find("://");
    if (start == std::string::npos) return {};
    start += 3;
    auto end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // The last '@' ends the user part, so an earlier one inside it does not start the host.
    if (auto at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
    if (!authority.empty() && authority.front() == '[') {
        auto close = authority.find(']');
        return to_lower(authority.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    }
    return to_lower(authority.substr(0, authority.find(':')));
}

std::string url_segment(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // unsigned keeps bytes above 0x7F from turning negative, so both hex indexes stay within 0 to
    // 15: "ñ" in UTF-8 becomes "%C3%B1".
    for (unsigned char c : text) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    // "." and ".." are plain characters but would walk the path.
    if (out == "." || out == "..") {
        std::string dots;
        for (std::size_t i = 0; i < out.size(); ++i) dots += "%2E";
        return dots;
    }
    return out;
}

HttpResponse http_get(const std::string& url, const HttpOptions& options) {
    const std::string scheme = url_scheme(url);
    const bool allowed = options.https_only ? scheme == "https" : (scheme == "https" || scheme == "http");
    if (!allowed) {
        throw HttpError(HttpError::Kind::Scheme,
                        "Dirección no permitida (solo " + std::string(options.https_only ? "https" : "http/https") +
                            "): " + url);
    }
    global_init();
    // The handle is freed on the throwing paths too.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) throw HttpError(HttpError::Kind::Other, "No se pudo iniciar el cliente HTTP");
    CURL* h = curl.get();

    const char* protocols = options.https_only ? "https" : "http,https";
    Sink sink;
    sink.limit = options.max_body_bytes;
    char errbuf[CURL_ERROR_SIZE] = {0};
    // curl keeps only a pointer to this list, so it must live until the transfer is over.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
        curl_slist_append(nullptr, "Accept: application/json"), &curl_slist_free_all);
    const std::string agent = std::string("VendaraPOS/") + VERSION;

    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // no SIGALRM: requests run on worker threads
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols);
    // The check above sees only the first URL; this one makes a redirect from https to http fail
    // when https_only is set.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, options.follow_redirects ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(options.total_timeout.count()));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &write_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);

    CURLcode code = curl_easy_perform(h);
    if (code != CURLE_OK) {
        // Must come before kind_of, which would report the write error as Other.
        if (sink.too_large) {
            throw HttpError(HttpError::Kind::TooLarge,
                            "La respuesta supera " + std::to_string(options.max_body_bytes) + " bytes: " + url);
        }
        // errbuf starts zeroed, so an empty one means curl left no detail and the general text for
        // the code is used.
        std::string detail = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(code));
        throw HttpError(kind_of(code), detail);
    }
    HttpResponse response;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
    response.body = std::move(sink.body);
    return response;
}

nlohmann::json parse_json_body(const HttpResponse& response) { return nlohmann::json::parse(response.body); }

}  // namespace vendara
