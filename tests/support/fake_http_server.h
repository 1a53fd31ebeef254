#pragma once
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace httplib {
class Server;
}

namespace vendara::test {

// What the fake server answers on one path. A delay holds the answer back (a server that is
// being stopped answers at once, so tests never wait for it).
struct FakeReply {
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    std::chrono::milliseconds delay{0};
    std::vector<std::pair<std::string, std::string>> headers;
};

// An HTTP server on 127.0.0.1 and a port of its own, running on a thread of this process.
// Paths without a reply answer 404. Replies can be changed while it runs.
class FakeHttpServer {
public:
    FakeHttpServer();
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    void reply(const std::string& path, FakeReply reply);
    void reply_json(const std::string& path, const nlohmann::json& body, int status = 200);
    void reply_text(const std::string& path, const std::string& body, int status = 200);

    int port() const { return port_; }
    std::string base_url() const;  // "http://127.0.0.1:<port>"
    // How many GETs reached a path (decoded), and every path in arrival order.
    int hits(const std::string& path) const;
    std::vector<std::string> requests() const;

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable stopping_cv_;
    bool stopping_ = false;
    std::map<std::string, FakeReply> replies_;
    std::vector<std::string> requests_;
};

}  // namespace vendara::test
