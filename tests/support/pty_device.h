#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace vendara::test {

// A device at the far end of a pseudo-terminal: the program opens slave_path() as it would a
// serial port, and every byte it writes reaches on_bytes() on the device's own thread.
class PtyDevice {
public:
    PtyDevice();
    virtual ~PtyDevice();
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;

    const std::string& slave_path() const { return slave_path_; }
    // Starts the device's thread; subclasses call it at the end of their constructor.
    void start();
    // Stops it; subclasses call it first thing in their destructor.
    void stop();

protected:
    // Bytes the host sent. Runs on the device's thread with mutex() held.
    virtual void on_bytes(const std::string& bytes) = 0;
    // Sends bytes to the host.
    void send(const std::string& bytes);
    std::mutex& mutex() { return mutex_; }

private:
    void run();
    int master_ = -1;
    int slave_ = -1;  // kept open so the line stays up while the host closes and reopens it
    std::string slave_path_;
    std::atomic<bool> running_{false};
    std::thread thread_;
    std::mutex mutex_;
};

}  // namespace vendara::test
