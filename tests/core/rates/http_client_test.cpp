/*
 * Checks the HTTP client against a fake server on the local machine: what counts as an answer,
 * what is raised as an error, and how URLs are taken apart and escaped. An HTTP status, even 404
 * or 500, comes back as a response, while a request that cannot be completed or is not allowed
 * throws HttpError with a kind saying why. Most failure tests catch the error by hand to look at
 * that kind. The last two tests need no server.
 */
#include "rates/http_client.h"

#include <gtest/gtest.h>

#include "support/fake_http_server.h"

namespace vendara {
namespace {

using test::FakeHttpServer;
using test::FakeReply;

TEST(HttpClient, ReturnsStatusAndBodyOfEveryAnswer) {
    FakeHttpServer server;
    server.reply_json("/ok", {{"promedio", 41.5}});
    server.reply_text("/broken", "boom", 500);

    HttpResponse ok = http_get(server.base_url() + "/ok");
    EXPECT_EQ(ok.status, 200);
    EXPECT_DOUBLE_EQ(parse_json_body(ok).at("promedio").get<double>(), 41.5);

    // An error status is an answer, not a failure of the request.
    HttpResponse broken = http_get(server.base_url() + "/broken");
    EXPECT_EQ(broken.status, 500);
    EXPECT_EQ(broken.body, "boom");

    // No reply was registered for this path, and the fake server answers 404 for it.
    EXPECT_EQ(http_get(server.base_url() + "/missing").status, 404);
}

TEST(HttpClient, InvalidJsonBodyThrowsParseError) {
    FakeHttpServer server;
    server.reply_text("/bad", "{not json");
    // Fetching succeeds whatever the body holds; the JSON error comes from the separate parsing
    // step.
    HttpResponse r = http_get(server.base_url() + "/bad");
    EXPECT_THROW(parse_json_body(r), nlohmann::json::parse_error);
}

TEST(HttpClient, AServerThatAnswersAfterSevenSecondsIsCutAtFiveAsATimeout) {
    FakeHttpServer server;
    FakeReply slow;
    slow.body = R"({"promedio": 40})";
    slow.delay = std::chrono::seconds(7);
    server.reply("/slow", slow);

    HttpOptions options;  // the defaults are the 5 s limits of the rate services
    ASSERT_EQ(options.total_timeout, std::chrono::seconds(5));
    // Caught by hand because EXPECT_THROW would check the type but not the kind. FAIL returns from
    // the test without throwing, so the handler does not see it.
    try {
        http_get(server.base_url() + "/slow", options);
        FAIL() << "the slow answer was accepted";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.kind(), HttpError::Kind::Timeout) << e.what();
    }
}

TEST(HttpClient, RefusedConnectionIsAConnectError) {
    // The server takes a port and is destroyed at the end of the block, which leaves a port number
    // with nothing listening on it.
    int port = 0;
    {
        FakeHttpServer gone;
        port = gone.port();
    }
    try {
        http_get("http://127.0.0.1:" + std::to_string(port) + "/x");
        FAIL() << "a closed port answered";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.kind(), HttpError::Kind::Connect) << e.what();
    }
}

TEST(HttpClient, NeverContactsOtherSchemes) {
    struct Case {
        const char* url;
        bool https_only;
    };
    FakeHttpServer server;
    // The last row has an allowed scheme in general but is refused by https_only. A URL with no
    // scheme is refused too, not taken as http.
    const Case cases[] = {
        {"file:///etc/passwd", false},
        {"ftp://127.0.0.1/x", false},
        {"gopher://127.0.0.1/x", false},
        {"127.0.0.1/no-scheme", false},
        {"http://127.0.0.1/plain", true},
    };
    for (const auto& c : cases) {
        try {
            http_get(c.url, HttpOptions{.https_only = c.https_only});
            // ADD_FAILURE lets the loop go on to the remaining rows, where FAIL would end the
            // test.
            ADD_FAILURE() << c.url << " was fetched";
        } catch (const HttpError& e) {
            EXPECT_EQ(e.kind(), HttpError::Kind::Scheme) << c.url << ": " << e.what();
        }
    }
}

TEST(HttpClient, RedirectsAreFollowedOnlyToHttp) {
    FakeHttpServer server;
    server.reply_json("/target", {{"ok", true}});
    FakeReply to_http;
    to_http.status = 302;
    to_http.headers = {{"Location", server.base_url() + "/target"}};
    server.reply("/to-http", to_http);
    FakeReply to_file;
    to_file.status = 302;
    // The first URL is plain http, so this case passes the check on the requested address and must
    // be stopped at the redirect.
    to_file.headers = {{"Location", "file:///etc/passwd"}};
    server.reply("/to-file", to_file);

    HttpResponse followed = http_get(server.base_url() + "/to-http");
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(server.hits("/target"), 1);

    try {
        HttpResponse r = http_get(server.base_url() + "/to-file");
        ADD_FAILURE() << "redirect to file:// gave status " << r.status << " body " << r.body;
    } catch (const HttpError& e) {
        // Looks for the scheme in the message; the kind of error is not pinned here.
        EXPECT_NE(std::string(e.what()).find("file"), std::string::npos) << e.what();
    }

    // Without following, the redirect itself is the answer.
    HttpResponse kept = http_get(server.base_url() + "/to-http", HttpOptions{.follow_redirects = false});
    EXPECT_EQ(kept.status, 302);
    // Still one hit, left from the followed request above, so the target was not fetched a second
    // time.
    EXPECT_EQ(server.hits("/target"), 1);
}

TEST(HttpClient, BodyAboveTheLimitIsRefused) {
    FakeHttpServer server;
    server.reply_text("/big", std::string(64 * 1024, 'x'));
    try {
        // The body is 64 KiB against a limit of 1 KiB. It is refused with an error, not cut short
        // and returned.
        http_get(server.base_url() + "/big", HttpOptions{.max_body_bytes = 1024});
        FAIL() << "the oversized body was accepted";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.kind(), HttpError::Kind::TooLarge);
    }
}

TEST(HttpClient, UrlPieces) {
    struct Case {
        const char* url;
        const char* scheme;
        const char* host;
    };
    // Scheme and host come back in lower case, without port, user and password, or the brackets of
    // an IPv6 address. The host is returned whole, so a name that merely begins with "localhost"
    // does not compare equal to it. Without a scheme both pieces are empty.
    const Case cases[] = {
        {"HTTPS://Example.COM:8443/a?b", "https", "example.com"},
        {"http://127.0.0.1:8080", "http", "127.0.0.1"},
        {"http://user:pw@localhost/x", "http", "localhost"},
        {"http://[::1]:99/x", "http", "::1"},
        {"http://localhost.evil.example/x", "http", "localhost.evil.example"},
        {"no-scheme", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(url_scheme(c.url), c.scheme) << c.url;
        EXPECT_EQ(url_host(c.url), c.host) << c.url;
    }
}

TEST(HttpClient, UrlSegmentKeepsANameInsideItsSegment) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Dots inside a name could stay, but "." and ".." alone would move through the path, so they
    // are escaped. Other characters are escaped byte by byte in UTF-8: "ñ" gives %C3%B1.
    const Case cases[] = {
        {"enparalelovzla", "enparalelovzla"},
        {"usd", "usd"},
        {"a/b", "a%2Fb"},
        {"..", "%2E%2E"},
        {".", "%2E"},
        {"x?y=1#z", "x%3Fy%3D1%23z"},
        {"año", "a%C3%B1o"},
        {"a b", "a%20b"},
    };
    for (const auto& c : cases) EXPECT_EQ(url_segment(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vendara
