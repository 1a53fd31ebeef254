/*
 * Opens a raw pseudo-terminal pair and polls its master side on a background thread, handing what
 * it reads to on_bytes(), while send() writes to the same non-blocking descriptor.
 */
#include "support/pty_device.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace vendara::test {

PtyDevice::PtyDevice() {
    termios raw{};
    ::cfmakeraw(&raw);
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0) throw std::runtime_error("openpty failed");
    slave_path_ = name;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyDevice::~PtyDevice() {
    stop();
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
}

void PtyDevice::start() {
    running_ = true;
    thread_ = std::thread([this] { run(); });
}

void PtyDevice::stop() {
    // Cleared before the join, which would otherwise never return; joinable() lets the destructor
    // repeat a subclass's stop().
    running_ = false;
    if (thread_.joinable()) thread_.join();
}

void PtyDevice::send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        // A full buffer (EAGAIN) waits up to 50 ms and retries from done; other errors drop the
        // rest.
        if (n < 0 && errno != EAGAIN && errno != EINTR) return;
        pollfd p{master_, POLLOUT, 0};
        ::poll(&p, 1, 50);
    }
}

void PtyDevice::run() {
    char buf[512];
    while (running_) {
        pollfd p{master_, POLLIN, 0};
        // The 20 ms timeout makes the loop recheck running_, so a silent line can't hold up
        // stop().
        int r = ::poll(&p, 1, 20);
        if (r <= 0) continue;
        ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) continue;
        std::lock_guard<std::mutex> lock(mutex_);
        on_bytes(std::string(buf, static_cast<size_t>(n)));
    }
}

}  // namespace vendara::test
