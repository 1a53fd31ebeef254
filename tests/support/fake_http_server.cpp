/*
 * Runs a real HTTP server inside the test process and answers GETs from a table of prepared
 * replies. The test thread fills replies_ through the reply methods while the request handler
 * looks paths up and logs them in requests_; mutex_ guards both. A path is logged before the
 * lookup, so hits() also counts requests that ended in a 404.
 */
#include "support/fake_http_server.h"

#include <httplib.h>

#include <stdexcept>

namespace vendara::test {

FakeHttpServer::FakeHttpServer() : server_(std::make_unique<httplib::Server>()) {
    server_->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        FakeReply reply;
        bool known = false;
        {
            std::unique_lock lock(mutex_);
            requests_.push_back(req.path);
            auto it = replies_.find(req.path);
            if (it != replies_.end()) {
                // Copied, so that reply() can replace the entry while this answer is still being
                // held back.
                reply = it->second;
                known = true;
            }
            // wait_for gives up mutex_ while it sleeps, so a delayed answer blocks neither other
            // handlers nor the test's own calls.
            if (known && reply.delay.count() > 0) {
                stopping_cv_.wait_for(lock, reply.delay, [this] { return stopping_; });
            }
        }
        if (!known) {
            res.status = 404;
            res.set_content("{\"detail\":\"not found\"}", "application/json");
            return;
        }
        res.status = reply.status;
        for (const auto& [name, value] : reply.headers) res.set_header(name, value);
        res.set_content(reply.body, reply.content_type.c_str());
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("fake HTTP server: cannot bind to 127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() only works once the accept loop runs; the socket already queues connections.
    while (!server_->is_running()) std::this_thread::yield();
}

FakeHttpServer::~FakeHttpServer() {
    {
        // Set under mutex_ so that a handler about to wait cannot miss the notify. It comes before
        // stop() and join(), which would otherwise have to sit out the remaining delay.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopping_cv_.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

void FakeHttpServer::reply(const std::string& path, FakeReply reply) {
    std::lock_guard lock(mutex_);
    replies_[path] = std::move(reply);
}

void FakeHttpServer::reply_json(const std::string& path, const nlohmann::json& body, int status) {
    FakeReply r;
    r.status = status;
    r.body = body.dump();
    reply(path, std::move(r));
}

void FakeHttpServer::reply_text(const std::string& path, const std::string& body, int status) {
    FakeReply r;
    r.status = status;
    r.body = body;
    r.content_type = "text/plain";
    reply(path, std::move(r));
}

std::string FakeHttpServer::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

int FakeHttpServer::hits(const std::string& path) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& p : requests_)
        if (p == path) ++n;
    return n;
}

std::vector<std::string> FakeHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

}  // namespace vendara::test
