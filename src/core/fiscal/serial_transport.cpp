/*
 * Moves bytes over a POSIX serial port and lists the ports that can be chosen. open_serial() opens
 * the device without blocking, sets the line up and hands the descriptor to a SerialTransport,
 * which closes it when destroyed. Since the descriptor never blocks, poll() does the waiting for
 * both reading and writing.
 */
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "fiscal/transport.h"
#include "util/serial_speed.h"

namespace vendara::fiscal {

namespace {

class SerialTransport : public Transport {
public:
    explicit SerialTransport(int fd) : fd_(fd) {}
    ~SerialTransport() override { ::close(fd_); }

    bool write(const std::string& bytes) override {
        size_t done = 0;
        while (done < bytes.size()) {
            // The kernel may take only part of the bytes: if 120 of 300 go in, the next round
            // sends from offset 120.
            ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                if (errno == EAGAIN) {
                    pollfd p{fd_, POLLOUT, 0};
                    // The output buffer is full; a whole second without room counts as a lost
                    // line. The limit applies to each stall, not to the complete write.
                    if (::poll(&p, 1, 1000) <= 0) return false;
                    continue;
                }
                return false;
            }
            done += static_cast<size_t>(n);
        }
        return true;
    }

    std::optional<uint8_t> read_byte(int timeout_ms) override {
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            int r = ::poll(&p, 1, timeout_ms);
            // A signal restarts the wait with the full timeout, so the total can exceed
            // timeout_ms.
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return std::nullopt;
            uint8_t b = 0;
            ssize_t n = ::read(fd_, &b, 1);
            if (n == 1) return b;
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            // A closed line ends here and looks the same to the caller as a timeout.
            return std::nullopt;
        }
    }

    void discard_input() override { ::tcflush(fd_, TCIFLUSH); }

private:
    int fd_;
};

}  // namespace

std::unique_ptr<Transport> open_serial(const SerialSettings& s) {
    speed_t speed = termios_speed(s.baud);
    // Checked before the port is opened, so there is no descriptor to release yet.
    if (speed == B0) throw std::runtime_error("Velocidad no admitida: " + std::to_string(s.baud) + " baudios");
    // O_NOCTTY keeps the port from becoming the process's controlling terminal, O_NONBLOCK keeps
    // open() from waiting for a carrier, and O_CLOEXEC keeps child programs from inheriting the
    // descriptor.
    int fd = ::open(s.port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("No se pudo abrir el puerto " + s.port + ": " +
                                 (errno == ENOENT ? std::string("no existe") : std::string(std::strerror(errno))));
    termios t{};
    if (::tcgetattr(fd, &t) != 0) {
        ::close(fd);
        throw std::runtime_error("El puerto " + s.port + " no es un puerto serie");
    }
    ::cfmakeraw(&t);
    // CLOCAL ignores the modem control lines and CREAD turns the receiver on.
    t.c_cflag |= CLOCAL | CREAD;
    // The settings start from whatever the last user of the port left, so size, stop and parity
    // bits are cleared before the wanted ones are set.
    t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD);
    t.c_cflag |= CS8;
    if (s.parity == Parity::Even) t.c_cflag |= PARENB;
    // PARENB alone means even parity; odd needs PARODD as well.
    if (s.parity == Parity::Odd) t.c_cflag |= PARENB | PARODD;
    if (s.rts_cts) t.c_cflag |= CRTSCTS;
    else t.c_cflag &= ~CRTSCTS;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    int set = ::tcsetattr(fd, TCSANOW, &t);
    if (set != 0 && errno == EINVAL && (t.c_cflag & PARENB)) {
        // A pseudo-terminal carries no parity (measured: it drops PARENB, and a second open that
        // asks for it again gets EINVAL); the bytes are the same without it.
        t.c_cflag &= ~(PARENB | PARODD);
        set = ::tcsetattr(fd, TCSANOW, &t);
    }
    if (set != 0) {
        // Kept aside because close() may change errno before the message is built.
        const int err = errno;
        ::close(fd);
        throw std::runtime_error("No se pudo configurar el puerto " + s.port + ": " + std::strerror(err));
    }
    ::tcflush(fd, TCIOFLUSH);
    return std::make_unique<SerialTransport>(fd);
}

std::vector<std::string> list_serial_ports() {
    // What the kernel lists as serial devices with a driver behind them; USB adapters first.
    std::vector<std::string> ports;
    std::error_code ec;
    for (const char* dir : {"/dev/serial/by-id"}) {
        // With `ec`, a directory that does not exist gives an empty loop instead of an exception.
        for (auto& e : std::filesystem::directory_iterator(dir, ec)) ports.push_back(e.path().string());
    }
    for (auto& e : std::filesystem::directory_iterator("/sys/class/tty", ec)) {
        std::string name = e.path().filename().string();
        bool usb = name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0;
        bool onboard = name.rfind("ttyS", 0) == 0 && std::filesystem::exists(e.path() / "device/driver", ec);
        if (usb || onboard) ports.push_back("/dev/" + name);
    }
    // "/dev/serial/" sorts before "/dev/tty", which puts the by-id names first. An adapter can
    // still appear under both names, since only equal texts are merged.
    std::sort(ports.begin(), ports.end());
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    return ports;
}

}  // namespace vendara::fiscal
