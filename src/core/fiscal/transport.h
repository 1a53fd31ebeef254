#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vendara::fiscal {

// The byte stream to a machine. Drivers speak only through this, so a serial port, a
// pseudo-terminal or anything else that moves bytes will do.
class Transport {
public:
    virtual ~Transport() = default;
    // Sends every byte; false when the line is gone.
    virtual bool write(const std::string& bytes) = 0;
    // One byte, or none when nothing came within timeout_ms.
    virtual std::optional<uint8_t> read_byte(int timeout_ms) = 0;
    // Drops whatever is waiting to be read (a late answer to an earlier command).
    virtual void discard_input() = 0;
};

enum class Parity { None, Even, Odd };

struct SerialSettings {
    std::string port;  // "/dev/ttyS0", "/dev/ttyUSB0", a pseudo-terminal
    int baud = 9600;
    Parity parity = Parity::None;
    bool rts_cts = false;  // hardware handshake
};

// The POSIX termios line: 8 data bits, 1 stop bit, raw mode. Throws std::runtime_error with a
// Spanish line when the port cannot be opened or set up.
std::unique_ptr<Transport> open_serial(const SerialSettings& s);

// The serial ports the machine has, for the configuration's list.
std::vector<std::string> list_serial_ports();

}  // namespace vendara::fiscal
